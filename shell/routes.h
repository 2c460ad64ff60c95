#pragma once

#include "shell/navigation.h"

#include <QtCore/QString>

namespace orv {

// The screens the address table can show.
enum class Screen {
    SignIn,
    SignUp,
    Verify,
    Recover,
    Reset,
    Dashboard,
    Immo,
    Tuning,
    Heavy,
    Jobs,
    JobDetail,
    Wallet,
    Transactions,
    Invoices,
    Profile,
    Settings,
    NotFound,
};

// What an address resolves to: a screen of the account or signed-in area, or an address to go
// on to (replacing the history entry).
struct Route {
    enum class Area { Account, SignedIn };

    Area area = Area::SignedIn;
    Screen screen = Screen::NotFound;
    // Non-empty: the address to go on to instead.
    QString redirect;
    // The `:id` of /jobs/:id.
    QString id;

    [[nodiscard]] bool isRedirect() const { return !redirect.isEmpty(); }
};

[[nodiscard]] Route resolveRoute(const QString &path);

// Where a signed-in user is sent from an account screen: the `next` parameter when it is a path
// of this program (begins with "/" but not "//"), otherwise the dashboard.
[[nodiscard]] QString nextAfterSignIn(const Address &current);

// Where somebody who is not signed in is sent from a signed-in address: the sign-in screen,
// carrying the address as `next` unless it is the start or the dashboard.
[[nodiscard]] QString signInFor(const Address &current);

// A text percent-encoded as one URI component (the way browsers' encodeURIComponent does it).
[[nodiscard]] QString encodeUriComponent(const QString &text);

// Whether a navigation item's address is the current path or lies below it.
[[nodiscard]] bool isActivePath(const QString &itemPath, const QString &currentPath);

} // namespace orv
