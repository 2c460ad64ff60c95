#pragma once

#include "core/storage/keyvaluestore.h"

#include <QtCore/QHash>

namespace orv {

// The per-run store: lives as long as the program's window and is gone when the program ends.
class MemoryStore final : public KeyValueStore {
public:
    [[nodiscard]] std::optional<QString> readText(const QString &fullKey) const override;
    void writeText(const QString &fullKey, const QString &text) override;
    void removeText(const QString &fullKey) override;

private:
    QHash<QString, QString> m_entries;
};

} // namespace orv
