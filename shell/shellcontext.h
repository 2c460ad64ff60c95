#pragma once

namespace orv {

class ApiClient;
class FeedbackProvider;
class I18nProvider;
class LocalState;
class Navigation;
class PreferenceStore;
class QueryCache;
class QueryClock;
class SessionProvider;

// The client's services, started once in this order (each may use the ones before it) and
// handed to every screen. They outlive every screen; nothing here is owned.
struct ShellContext {
    LocalState &state;
    PreferenceStore &prefs;
    ApiClient &api;
    QueryClock &clock;
    QueryCache &cache;
    I18nProvider &i18n;
    Navigation &navigation;
    FeedbackProvider &feedback;
    SessionProvider &session;
};

} // namespace orv
