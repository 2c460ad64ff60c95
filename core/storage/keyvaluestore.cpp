/*
 * Converts between JSON objects and the raw text a derived store keeps, and records the outcome of
 * each write.
 */
#include "core/storage/keyvaluestore.h"

#include <QtCore/QJsonDocument>

namespace orv {

std::optional<QJsonObject> KeyValueStore::read(const QString &key) const
{
    const std::optional<QString> text = readText(fullKey(key));
    if (!text || text->isEmpty())
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    // Valid JSON such as [1] parses without error but is an array, so it also reads as nothing.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

void KeyValueStore::write(const QString &key, const std::optional<QJsonObject> &value)
{
    if (!value) {
        removeText(fullKey(key));
        return;
    }
    writeText(fullKey(key),
              QString::fromUtf8(QJsonDocument(*value).toJson(QJsonDocument::Compact)));
}

void KeyValueStore::reportWrite(const QString &fullKey, bool durable)
{
    // Set before the signal, so a slot sees the new outcome; a later success clears it.
    m_lastWriteFailed = !durable;
    if (!durable)
        Q_EMIT writeFailed(fullKey);
}

} // namespace orv
