/*
 * Turns paths into screens and works out the addresses used around signing in. resolveRoute tries
 * exact matches first, then the job prefix, and ends at NotFound, so each path gets a route.
 * signInFor packs the wanted address into `next` and nextAfterSignIn unpacks it, so encoding and
 * decoding must stay a matching pair.
 */
#include "shell/routes.h"

#include <QtCore/QUrl>

#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

constexpr QStringView kDashboard = u"/dashboard";

} // namespace

Route resolveRoute(const QString &path)
{
    using Area = Route::Area;
    static const std::array<std::pair<QStringView, Screen>, 5> account{{
        {u"/signin", Screen::SignIn},
        {u"/signup", Screen::SignUp},
        {u"/verify", Screen::Verify},
        {u"/recover", Screen::Recover},
        {u"/reset", Screen::Reset},
    }};
    static const std::array<std::pair<QStringView, Screen>, 10> signedIn{{
        {u"/dashboard", Screen::Dashboard},
        {u"/immo", Screen::Immo},
        {u"/tuning", Screen::Tuning},
        {u"/heavy", Screen::Heavy},
        {u"/jobs", Screen::Jobs},
        {u"/wallet", Screen::Wallet},
        {u"/transactions", Screen::Transactions},
        {u"/invoices", Screen::Invoices},
        {u"/profile", Screen::Profile},
        {u"/settings", Screen::Settings},
    }};

    // "/jobs/" reads as "/jobs", as it would in a browser.
    QString normal = path;
    // The size test keeps "/" itself. Only one slash goes, so "/jobs//" becomes "/jobs/", whose
    // empty id ends at NotFound.
    if (normal.size() > 1 && normal.endsWith(u'/'))
        normal.chop(1);

    for (const auto &[address, screen] : account) {
        if (normal == address)
            return Route{Area::Account, screen, {}, {}};
    }
    if (normal == u"/" || normal == u"/supported")
        return Route{Area::SignedIn, Screen::Dashboard, kDashboard.toString(), {}};
    for (const auto &[address, screen] : signedIn) {
        if (normal == address)
            return Route{Area::SignedIn, screen, {}, {}};
    }
    static constexpr QStringView kJobPrefix = u"/jobs/";
    if (normal.startsWith(kJobPrefix)) {
        const QString id = normal.mid(kJobPrefix.size());
        // The slash test runs before decoding: "/jobs/a/b" is not found, while "/jobs/a%2Fb" gives
        // the id "a/b".
        if (!id.isEmpty() && !id.contains(u'/'))
            return Route{
                Area::SignedIn, Screen::JobDetail, {}, QUrl::fromPercentEncoding(id.toUtf8())};
    }
    return Route{Area::SignedIn, Screen::NotFound, {}, {}};
}

QString nextAfterSignIn(const Address &current)
{
    const QString next = current.queryValue(u"next"_s);
    // A missing parameter reads as an empty text, fails the first test and falls through to the
    // dashboard.
    if (next.startsWith(u'/') && !next.startsWith(u"//"))
        return next;
    return kDashboard.toString();
}

QString signInFor(const Address &current)
{
    const QString address = current.toString();
    if (address == u"/" || address == kDashboard)
        return u"/signin"_s;
    // "/jobs/42?unread=1" becomes "/signin?next=%2Fjobs%2F42%3Funread%3D1". Left unencoded, an "&"
    // in the address would end `next` early.
    return u"/signin?next="_s + encodeUriComponent(address);
}

QString encodeUriComponent(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!*'()"));
}

bool isActivePath(const QString &itemPath, const QString &currentPath)
{
    // The added slash makes "/jobs" cover "/jobs/42" but not "/jobsite".
    return currentPath == itemPath || currentPath.startsWith(itemPath + u'/');
}

} // namespace orv
