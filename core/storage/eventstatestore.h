#pragma once

#include <QtCore/QHash>
#include <QtCore/QString>

namespace orv {

class KeyValueStore;
class PreferenceStore;

// Where one user's reading of the server's event feed stands, on one server.
struct EventState {
    qint64 cursor = 0;
    QHash<QString, qint64> seen;

    friend bool operator==(const EventState &, const EventState &) = default;
};

// Event state per user, scoped to the current server. UI thread only.
class EventStateStore final {
public:
    EventStateStore(KeyValueStore &persistent, const PreferenceStore &prefs);

    // A user never seen here gets cursor 0 and no seen markers.
    [[nodiscard]] EventState get(const QString &userId) const;
    void set(const QString &userId, const EventState &state);

private:
    [[nodiscard]] QString key(const QString &userId) const;

    KeyValueStore &m_persistent;
    const PreferenceStore &m_prefs;
};

} // namespace orv
