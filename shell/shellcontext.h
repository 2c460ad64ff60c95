#pragma once

namespace orv {

class ApiClient;
class Clock;
class Desktop;
class FeedbackProvider;
class FileTransfer;
class I18nProvider;
class LiveUpdates;
class LocalState;
class Navigation;
class PreferenceStore;
class QueryCache;
class SessionProvider;

// The client's services, started once in this order (each may use the ones before it) and
// handed to every screen. They outlive every screen; nothing here is owned.
struct ShellContext {
    LocalState &state;
    PreferenceStore &prefs;
    ApiClient &api;
    Clock &clock;
    QueryCache &cache;
    I18nProvider &i18n;
    Navigation &navigation;
    FeedbackProvider &feedback;
    SessionProvider &session;
    // Uploads and verified downloads with the session's token.
    FileTransfer &transfer;
    // The tone, system notifications and the system browser.
    Desktop &desktop;
};

// What a signed-in screen is given: the client's services and the realtime service of the
// signed-in area (connection state, unread jobs, seen markers). Valid while the screen lives.
struct ScreenContext : ShellContext {
    LiveUpdates &live;
};

} // namespace orv
