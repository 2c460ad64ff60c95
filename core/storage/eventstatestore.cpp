/*
 * Stores a user's feed cursor and seen markers as one JSON record per server and user. Reading
 * tolerates damaged parts, and writing replaces the record whole.
 */
#include "core/storage/eventstatestore.h"

#include "core/storage/keyvaluestore.h"
#include "core/storage/preferencestore.h"

#include <QtCore/QJsonObject>

using namespace Qt::StringLiterals;

namespace orv {

EventStateStore::EventStateStore(KeyValueStore &persistent, const PreferenceStore &prefs)
    : m_persistent(persistent)
    , m_prefs(prefs)
{
}

QString EventStateStore::key(const QString &userId) const
{
    // The scope is looked up on each call, so the same user has separate state on each server.
    return u"state:"_s + m_prefs.serverScope() + u':' + userId;
}

EventState EventStateStore::get(const QString &userId) const
{
    EventState state;
    const std::optional<QJsonObject> record = m_persistent.read(key(userId));
    if (!record)
        return state;
    const QJsonValue cursor = record->value("cursor"_L1);
    // A cursor that is not a number stays 0, and the seen markers are still read.
    if (cursor.isDouble())
        state.cursor = cursor.toInteger();
    const QJsonObject seen = record->value("seen"_L1).toObject();
    for (auto it = seen.constBegin(); it != seen.constEnd(); ++it) {
        // Skips just the bad marker and keeps the rest.
        if (it.value().isDouble())
            state.seen.insert(it.key(), it.value().toInteger());
    }
    return state;
}

void EventStateStore::set(const QString &userId, const EventState &state)
{
    QJsonObject seen;
    for (auto it = state.seen.constBegin(); it != state.seen.constEnd(); ++it)
        seen.insert(it.key(), it.value());
    // Nothing is merged with the old record, so callers must pass the full state.
    m_persistent.write(key(userId), QJsonObject{{u"cursor"_s, state.cursor}, {u"seen"_s, seen}});
}

} // namespace orv
