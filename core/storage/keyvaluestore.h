#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <optional>

namespace orv {

// A map from text keys to JSON records. Every key the client writes carries the "orv:" prefix;
// callers pass keys without it. Reading never fails: an absent key, an empty or invalid text,
// a value that is not a JSON object, or a store that cannot be read all read as nothing.
// Writing nothing removes the key.
//
// A write the store cannot make durable (a full disk, a read-only file, a store that could not
// be opened) is not lost silently: the store keeps the value for the rest of the run, so reads
// see it, and reports the failure through `lastWriteFailed` and `writeFailed`.
// Not thread-safe: used from the UI thread only.
class KeyValueStore : public QObject {
    Q_OBJECT
public:
    static constexpr QStringView kPrefix = u"orv:";

    using QObject::QObject;

    [[nodiscard]] std::optional<QJsonObject> read(const QString &key) const;
    void write(const QString &key, const std::optional<QJsonObject> &value);
    void remove(const QString &key) { write(key, std::nullopt); }

    [[nodiscard]] static QString fullKey(const QString &key) { return kPrefix.toString() + key; }

    // Raw text access by full key, for the record codec above and for tools that inspect the
    // store. readText returns nothing for an absent key or a failed read.
    [[nodiscard]] virtual std::optional<QString> readText(const QString &fullKey) const = 0;
    virtual void writeText(const QString &fullKey, const QString &text) = 0;
    virtual void removeText(const QString &fullKey) = 0;

    // Whether the most recent write or removal failed to reach the durable store.
    [[nodiscard]] bool lastWriteFailed() const { return m_lastWriteFailed; }

Q_SIGNALS:
    // A write or removal did not reach the durable store (emitted for each one, after it
    // returned). The value stays readable for this run.
    void writeFailed(const QString &fullKey);

protected:
    // Implementations call this once per write or removal with its outcome.
    void reportWrite(const QString &fullKey, bool durable);

private:
    bool m_lastWriteFailed = false;
};

} // namespace orv
