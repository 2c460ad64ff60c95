/*
 * Holds the current preferences in memory and passes each change on to the persistent store and
 * the listeners. The constructor overlays the stored record on the defaults, and a patch later
 * changes only the fields it carries.
 */
#include "core/storage/preferencestore.h"

#include "core/storage/keyvaluestore.h"

#include <QtCore/QLocale>

#include <vector>

namespace orv {

PreferenceStore::PreferenceStore(KeyValueStore &persistent, const QString &systemLanguageTag)
    : m_persistent(persistent)
    , m_current(Preferences::defaults(systemLanguageTag))
{
    if (const auto stored = m_persistent.read(kKey.toString()))
        m_current = Preferences::merged(m_current, *stored);
}

QString PreferenceStore::systemLanguageTag()
{
    // value(0) gives an empty string when the list is empty.
    return QLocale::system().uiLanguages().value(0);
}

void PreferenceStore::set(const PreferencesPatch &patch)
{
    if (patch.language)
        m_current.language = *patch.language;
    if (patch.server)
        m_current.server = *patch.server;
    if (patch.notifications)
        m_current.notifications = *patch.notifications;
    if (patch.sound)
        m_current.sound = *patch.sound;
    if (patch.keepSignedIn)
        m_current.keepSignedIn = *patch.keepSignedIn;
    if (patch.savedEmail)
        m_current.savedEmail = *patch.savedEmail;

    // The whole record is written, not just the patch, so the fields in extra survive.
    m_persistent.write(kKey.toString(), m_current.toJson());

    // A listener may unsubscribe itself or others while we call them: walk a snapshot of the ids
    // and skip the ones removed meanwhile.
    std::vector<quint64> ids;
    ids.reserve(m_listeners.size());
    for (const auto &entry : m_listeners)
        ids.push_back(entry.first);
    for (const quint64 id : ids) {
        const auto it = m_listeners.find(id);
        if (it != m_listeners.end()) {
            // Called through a copy, because a listener that unsubscribes itself erases the map
            // entry holding the original.
            const Listener listener = it->second;
            listener();
        }
    }
}

PreferenceStore::Unsubscribe PreferenceStore::subscribe(Listener listener)
{
    // Ids only grow, so the map's order is the subscription order and a repeated unsubscribe
    // cannot remove a later listener.
    const quint64 id = m_nextListenerId++;
    m_listeners.emplace(id, std::move(listener));
    // Captures this, so it must not be called once the store is gone.
    return [this, id] { m_listeners.erase(id); };
}

} // namespace orv
