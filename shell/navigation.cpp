/*
 * Keeps the visited addresses in a list with an index to the current one. The list starts with one
 * entry and never shrinks below that, so the index is valid throughout. A move changes the list or
 * the index first and emits `changed` last, so receivers already read the new address.
 */
#include "shell/navigation.h"

#include <QtCore/QUrlQuery>

using namespace Qt::StringLiterals;

namespace orv {

Address Address::parse(const QString &text)
{
    Address address;
    const qsizetype mark = text.indexOf(u'?');
    QString path = mark < 0 ? text : text.left(mark);
    if (mark >= 0)
        address.query = text.mid(mark + 1);
    if (!path.startsWith(u'/'))
        path.prepend(u'/');
    address.path = path;
    return address;
}

QString Address::toString() const
{
    return query.isEmpty() ? path : path + u'?' + query;
}

QString Address::queryValue(const QString &name) const
{
    return QUrlQuery(query).queryItemValue(name, QUrl::FullyDecoded);
}

bool Address::hasQueryValue(const QString &name) const
{
    return QUrlQuery(query).hasQueryItem(name);
}

Navigation::Navigation(const QString &start, QObject *parent)
    : QObject(parent)
    , m_entries{Entry{Address::parse(start), {}}}
{
}

void Navigation::go(const QString &address, const QVariantHash &state)
{
    // A copy, because current() refers into m_entries, which the next lines change.
    const Address previous = current();
    // Drops what back() left ahead: with A, B, C and the index at A, going to D leaves A, D.
    m_entries.resize(m_index + 1);
    m_entries.append(Entry{Address::parse(address), state});
    ++m_index;
    Q_EMIT changed(previous);
}

void Navigation::replace(const QString &address, const QVariantHash &state)
{
    const Address previous = current();
    m_entries[m_index] = Entry{Address::parse(address), state};
    Q_EMIT changed(previous);
}

bool Navigation::back()
{
    if (m_index == 0)
        return false;
    const Address previous = current();
    --m_index;
    Q_EMIT changed(previous);
    return true;
}

} // namespace orv
