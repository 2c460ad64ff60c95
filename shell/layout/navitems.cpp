/*
 * Builds the navigation entries and two small texts that go with them. The lists are made afresh
 * on each call and carry label keys, not finished labels, so the language is left to whoever shows
 * them; the wallet entry's key comes from walletLabelKey, the other keys are fixed.
 */
#include "shell/layout/navitems.h"

#include <QtCore/QRegularExpression>

using namespace Qt::StringLiterals;

namespace orv {

QList<NavItem> workItems()
{
    return {
        {u"/dashboard"_s, u"nav.dashboard"_s, {}, u"dashboard"_s, false, u"dashboard"_s},
        {u"/immo"_s, u"nav.immo"_s, {}, u"key"_s, false, u"immo"_s},
        {u"/tuning"_s, u"nav.tuning"_s, {}, u"gauge"_s, false, u"tuning"_s},
        {u"/heavy"_s, u"nav.heavy"_s, u"nav.heavyShort"_s, u"truck"_s, false, u"heavy"_s},
        {u"/jobs"_s, u"nav.jobs"_s, {}, u"briefcase"_s, true, u"jobs"_s},
    };
}

QList<NavItem> accountItems(WalletKind walletKind)
{
    return {
        {u"/wallet"_s, walletLabelKey(walletKind), {}, u"wallet"_s, false, u"wallet"_s},
        {u"/transactions"_s, u"nav.transactions"_s, {}, u"activity"_s, false, u"transactions"_s},
        {u"/invoices"_s, u"nav.invoices"_s, {}, u"file-text"_s, false, u"invoices"_s},
        {u"/profile"_s, u"nav.profile"_s, {}, u"user"_s, false, u"profile"_s},
        {u"/settings"_s, u"nav.settings"_s, {}, u"settings"_s, false, u"settings"_s},
    };
}

QString walletLabelKey(WalletKind walletKind)
{
    return walletKind == WalletKind::Eur ? u"nav.topUp"_s : u"nav.buyCredits"_s;
}

QString initials(const QString &name)
{
    static const QRegularExpression blanks(u"\\s+"_s);
    // Skipping empty parts leaves each word with at least one unit, so word.at(0) below is in
    // range. " anna maria lee" gives "AM", "anna" gives "A", and a blank name gives no words and
    // ends at the fallback.
    const QStringList words = name.split(blanks, Qt::SkipEmptyParts);
    QString result;
    for (qsizetype i = 0; i < words.size() && i < 2; ++i) {
        // A letter outside the basic plane is two UTF-16 units; keep it whole.
        const QString &word = words.at(i);
        const qsizetype length = word.at(0).isHighSurrogate() && word.size() > 1 ? 2 : 1;
        result += word.left(length).toUpper();
    }
    return result.isEmpty() ? u"OG"_s : result;
}

} // namespace orv
