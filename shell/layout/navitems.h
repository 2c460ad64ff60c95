#pragma once

#include "core/i18n/formatting.h"

#include <QtCore/QList>
#include <QtCore/QString>

namespace orv {

// One entry of the main layout's navigation.
struct NavItem {
    QString path;
    QString labelKey;
    // The bottom bar's shorter label, when the label is too long there.
    QString shortLabelKey;
    QString iconName;
    // Shows a dot while some job has unread updates.
    bool marksUnreadJobs = false;
    // Object-name suffix for tests and accessibility ("nav-jobs").
    QString name;
};

// Dashboard, immo, tuning, heavy vehicles, jobs.
[[nodiscard]] QList<NavItem> workItems();
// Wallet, transactions, invoices, profile, settings; the wallet's label follows the wallet kind.
[[nodiscard]] QList<NavItem> accountItems(WalletKind walletKind);
// `nav.topUp` for a euro wallet, `nav.buyCredits` for any other.
[[nodiscard]] QString walletLabelKey(WalletKind walletKind);
// Up to two upper-case initials of a name (first letters of its first two words), or "OG".
[[nodiscard]] QString initials(const QString &name);

} // namespace orv
