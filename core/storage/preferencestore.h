#pragma once

#include "core/storage/preferences.h"

#include <functional>
#include <map>

namespace orv {

class KeyValueStore;

// The preferences of the running program. Loaded once at construction (nothing is written then);
// every `set` becomes current at once, is written to the persistent store, then every listener is
// called in the order it subscribed. A change another running copy writes is not seen: the next
// `set` here overwrites it. UI thread only.
class PreferenceStore final {
public:
    using Listener = std::function<void()>;
    using Unsubscribe = std::function<void()>;

    static constexpr QStringView kKey = u"prefs";

    // `systemLanguageTag`: the system's preferred language tag, empty when none is reported.
    PreferenceStore(KeyValueStore &persistent, const QString &systemLanguageTag);

    // The system's preferred UI language tag, or empty.
    [[nodiscard]] static QString systemLanguageTag();

    [[nodiscard]] const Preferences &get() const { return m_current; }
    void set(const PreferencesPatch &patch);
    // The listener is called without arguments after every `set`; it reads the new values
    // through `get`. The returned operation removes it (calling it twice is harmless).
    [[nodiscard]] Unsubscribe subscribe(Listener listener);

    [[nodiscard]] QString serverBase() const { return orv::serverBase(m_current); }
    [[nodiscard]] QString serverScope() const { return orv::serverScope(m_current); }

private:
    KeyValueStore &m_persistent;
    Preferences m_current;
    std::map<quint64, Listener> m_listeners;
    quint64 m_nextListenerId = 0;
};

} // namespace orv
