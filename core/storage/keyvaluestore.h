#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <optional>

namespace orv {

// A map from text keys to JSON records. Every key the client writes carries the "orv:" prefix;
// callers pass keys without it. Reading never fails: an absent key, an empty or invalid text,
// a value that is not a JSON object, or a store that cannot be read all read as nothing.
// Writing nothing removes the key; a failed write is ignored.
// Not thread-safe: used from the UI thread only.
class KeyValueStore {
public:
    static constexpr QStringView kPrefix = u"orv:";

    virtual ~KeyValueStore() = default;

    [[nodiscard]] std::optional<QJsonObject> read(const QString &key) const;
    void write(const QString &key, const std::optional<QJsonObject> &value);
    void remove(const QString &key) { write(key, std::nullopt); }

    [[nodiscard]] static QString fullKey(const QString &key) { return kPrefix.toString() + key; }

    // Raw text access by full key, for the record codec above and for tools that inspect the
    // store. readText returns nothing for an absent key or a failed read.
    [[nodiscard]] virtual std::optional<QString> readText(const QString &fullKey) const = 0;
    virtual void writeText(const QString &fullKey, const QString &text) = 0;
    virtual void removeText(const QString &fullKey) = 0;
};

} // namespace orv
