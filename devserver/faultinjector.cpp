#include "faultinjector.h"

#include <QtCore/QJsonDocument>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace orvdev {

namespace {

constexpr int kMaxDelayMs = 10 * 60 * 1000;

bool isWholeNumber(const QJsonValue &value)
{
    return value.isDouble() && value.toDouble() == double(value.toInteger());
}

} // namespace

QJsonObject FaultInjector::Fault::toJson() const
{
    QJsonObject json{
        {u"id"_s, id},
        {u"method"_s, method.isEmpty() ? u"*"_s : QString::fromLatin1(method)},
        {u"path"_s, prefix ? path + u'*' : path},
        {u"count"_s, remaining},
        {u"delayMs"_s, delayMs},
        {u"drop"_s, drop},
        {u"corrupt"_s, corrupt},
    };
    if (status)
        json.insert(u"status"_s, *status);
    if (cutAfter)
        json.insert(u"cutAfter"_s, *cutAfter);
    return json;
}

std::variant<FaultInjector::Fault, QString> FaultInjector::parse(const QJsonObject &json)
{
    Fault fault;

    const QString method = json.value(u"method"_s).toString().trimmed().toUpper();
    if (!json.value(u"method"_s).isUndefined() && !json.value(u"method"_s).isString())
        return u"method must be text"_s;
    if (method != u"*"_s)
        fault.method = method.toLatin1();

    QString path = json.value(u"path"_s).toString();
    if (!path.startsWith(u'/'))
        return u"path must start with /"_s;
    if (path.endsWith(u'*')) {
        path.chop(1);
        fault.prefix = true;
    }
    fault.path = path;

    const QJsonValue count = json.value(u"count"_s);
    if (!count.isUndefined()) {
        if (!isWholeNumber(count) || count.toInteger() < 1)
            return u"count must be a whole number of at least 1"_s;
        fault.remaining = int(qMin<qint64>(count.toInteger(), 1'000'000));
    }

    const QJsonValue status = json.value(u"status"_s);
    if (!status.isUndefined() && !status.isNull()) {
        if (!isWholeNumber(status) || status.toInteger() < 100 || status.toInteger() > 599)
            return u"status must be a whole number from 100 to 599"_s;
        fault.status = int(status.toInteger());
    }

    const QJsonValue body = json.value(u"body"_s);
    if (body.isString()) {
        fault.body = body.toString().toUtf8();
        fault.contentType = "text/plain; charset=utf-8"_ba;
    } else if (body.isObject() || body.isArray()) {
        fault.body = body.isObject() ? QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact)
                                     : QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
        fault.contentType = "application/json"_ba;
    } else if (!body.isUndefined() && !body.isNull()) {
        return u"body must be JSON (an object or a list) or text"_s;
    }

    const QJsonValue delay = json.value(u"delayMs"_s);
    if (!delay.isUndefined()) {
        if (!isWholeNumber(delay) || delay.toInteger() < 0 || delay.toInteger() > kMaxDelayMs)
            return u"delayMs must be a whole number from 0 to 600000"_s;
        fault.delayMs = int(delay.toInteger());
    }

    const QJsonValue drop = json.value(u"drop"_s);
    if (!drop.isUndefined() && !drop.isBool())
        return u"drop must be true or false"_s;
    fault.drop = drop.toBool();

    const QJsonValue cutAfter = json.value(u"cutAfter"_s);
    if (!cutAfter.isUndefined() && !cutAfter.isNull()) {
        if (!isWholeNumber(cutAfter) || cutAfter.toInteger() < 0)
            return u"cutAfter must be a whole number of bytes from 0"_s;
        fault.cutAfter = cutAfter.toInteger();
    }

    const QJsonValue corrupt = json.value(u"corrupt"_s);
    if (!corrupt.isUndefined() && !corrupt.isBool())
        return u"corrupt must be true or false"_s;
    fault.corrupt = corrupt.toBool();

    // Both spoil the handler's own answer, so nothing may replace that answer.
    if (fault.spoilsAnswer() && (fault.status || fault.drop || !fault.body.isEmpty()))
        return u"cutAfter and corrupt change the real answer: no status, body or drop with them"_s;
    if (!fault.status && !fault.drop && fault.delayMs == 0 && !fault.spoilsAnswer())
        return u"a fault needs a status, a delay, drop, cutAfter or corrupt"_s;
    return fault;
}

int FaultInjector::add(Fault fault)
{
    fault.id = m_nextId++;
    m_faults.append(fault);
    return fault.id;
}

std::optional<FaultInjector::Fault> FaultInjector::take(const QByteArray &method,
                                                        const QString &path)
{
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        if (!it->method.isEmpty() && it->method != method)
            continue;
        if (it->prefix ? !path.startsWith(it->path) : path != it->path)
            continue;
        Fault used = *it;
        if (--it->remaining == 0)
            m_faults.erase(it);
        return used;
    }
    return std::nullopt;
}

QJsonArray FaultInjector::toJson() const
{
    QJsonArray faults;
    for (const Fault &fault : m_faults)
        faults.append(fault.toJson());
    return faults;
}

void FaultInjector::clear()
{
    m_faults.clear();
}

QByteArray FaultInjector::corrupted(QByteArray body)
{
    if (body.isEmpty())
        return body;
    // In a body of one or two bytes the middle is one of the ends: each byte is inverted once.
    QList<qsizetype> positions{0, body.size() / 2, body.size() - 1};
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    for (const qsizetype at : positions)
        body[at] = char(~body.at(at));
    return body;
}

} // namespace orvdev
