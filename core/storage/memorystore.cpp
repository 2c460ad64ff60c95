/*
 * Keeps the entries in a hash and reports each change as durable, which clears lastWriteFailed().
 */
#include "core/storage/memorystore.h"

namespace orv {

std::optional<QString> MemoryStore::readText(const QString &fullKey) const
{
    const auto it = m_entries.constFind(fullKey);
    if (it == m_entries.constEnd())
        return std::nullopt;
    return *it;
}

void MemoryStore::writeText(const QString &fullKey, const QString &text)
{
    m_entries.insert(fullKey, text);
    reportWrite(fullKey, true);
}

void MemoryStore::removeText(const QString &fullKey)
{
    m_entries.remove(fullKey);
    // Removing an absent key is reported as a success too.
    reportWrite(fullKey, true);
}

} // namespace orv
