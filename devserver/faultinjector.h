#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>
#include <variant>

namespace orvdev {

// Planned misbehaviour for tests: the next `count` requests that match a rule are answered with
// the rule's status and body, answered late, or have their connection closed without an answer.
// A rule with only a delay lets the request through to its handler after the delay. Two kinds
// spoil the real answer instead of replacing it: `cutAfter` sends its status and headers (the
// full Content-Length included) but only the first N bytes of the body, then closes the
// connection; `corrupt` flips bytes of the body and keeps its length and headers.
class FaultInjector final {
public:
    struct Fault {
        int id = 0;
        QByteArray method; // upper case; empty matches every method
        QString path;      // exact, or a prefix when `prefix`
        bool prefix = false;
        int remaining = 1;
        std::optional<int> status;
        QByteArray body;
        QByteArray contentType;
        int delayMs = 0;
        bool drop = false;
        std::optional<qint64> cutAfter;
        bool corrupt = false;

        // Whether the rule lets the request through and changes the handler's answer.
        [[nodiscard]] bool spoilsAnswer() const { return cutAfter.has_value() || corrupt; }

        [[nodiscard]] QJsonObject toJson() const;
    };

    // Reads a rule from the JSON of POST /_dev/faults: method, path (a trailing "*" makes it a
    // prefix), count, status, body (JSON is sent as JSON, a string as plain text), delayMs, drop,
    // cutAfter, corrupt. On failure, a sentence saying what is wrong.
    [[nodiscard]] static std::variant<Fault, QString> parse(const QJsonObject &json);

    // Adds the rule after the existing ones and returns its id.
    int add(Fault fault);
    // The first rule matching the request, counted as used once; a rule is gone when used up.
    std::optional<Fault> take(const QByteArray &method, const QString &path);
    [[nodiscard]] QJsonArray toJson() const;
    void clear();

    // `body` as a corrupting rule sends it: the same length, with the first, the middle and the
    // last byte inverted, so neither a JSON reader nor a digest can take it for the real one.
    [[nodiscard]] static QByteArray corrupted(QByteArray body);

private:
    QList<Fault> m_faults;
    int m_nextId = 1;
};

} // namespace orvdev
