#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantHash>

namespace orv {

// An address of the program: a path ("/jobs/42") and an optional query ("unread=1", without the
// "?"), written together as "/jobs/42?unread=1".
struct Address {
    QString path = QStringLiteral("/");
    QString query;

    // Splits "/jobs/42?unread=1"; a text without a leading "/" gets one, an empty one is "/".
    [[nodiscard]] static Address parse(const QString &text);
    [[nodiscard]] QString toString() const;
    // The decoded value of a query parameter, or an empty text.
    [[nodiscard]] QString queryValue(const QString &name) const;
    [[nodiscard]] bool hasQueryValue(const QString &name) const;

    friend bool operator==(const Address &, const Address &) = default;
};

// The current address with the history of visited ones, and the small record that travels with
// a navigation (a notice for the next screen, an e-mail to fill in). Moving to an address either
// adds a history entry (`go`) or replaces the current one (`replace`, for redirects).
//
// `changed` fires after every move, with the address before it; screens that only care about the
// path compare `previous.path` with `current().path`. UI thread only.
class Navigation final : public QObject {
    Q_OBJECT
public:
    explicit Navigation(const QString &start = QStringLiteral("/"), QObject *parent = nullptr);

    [[nodiscard]] const Address &current() const { return m_entries.at(m_index).address; }
    // The record handed over with the navigation that led to the current address.
    [[nodiscard]] const QVariantHash &state() const { return m_entries.at(m_index).state; }

    void go(const QString &address, const QVariantHash &state = {});
    void replace(const QString &address, const QVariantHash &state = {});
    // Returns to the previous entry; false when there is none.
    bool back();
    [[nodiscard]] bool canGoBack() const { return m_index > 0; }
    [[nodiscard]] qsizetype historySize() const { return m_entries.size(); }

Q_SIGNALS:
    void changed(const orv::Address &previous);

private:
    struct Entry {
        Address address;
        QVariantHash state;
    };

    QList<Entry> m_entries;
    qsizetype m_index = 0;
};

} // namespace orv
