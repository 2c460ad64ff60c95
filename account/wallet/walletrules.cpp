/*
 * Converts between the amount field's text and whole minor units, and settles which presets,
 * providers and promotion codes the wallet works with. A minor unit is a cent for euros and half a
 * credit for credits. The list from offeredProviders, which consults isLocalServer, is what
 * effectiveProvider is meant to choose from.
 */
#include "account/wallet/walletrules.h"

#include <QtCore/QUrl>

using namespace Qt::StringLiterals;

namespace orv::walletrules {

namespace {

constexpr qsizetype kMaxPromoLength = 64;

} // namespace

QString fieldFormat(qint64 units, WalletKind kind, Language language)
{
    const QChar mark = language == Language::English ? u'.' : u',';
    const bool negative = units < 0;
    // Splitting the magnitude keeps the sign out of the remainder: -150 euro cents give 1 and 50,
    // then "-1.50" in English.
    const qint64 magnitude = negative ? -units : units;
    QString text;
    if (kind == WalletKind::Eur) {
        text = QString::number(magnitude / 100) + mark
               + u"%1"_s.arg(static_cast<int>(magnitude % 100), 2, 10, QChar(u'0'));
    } else {
        // Two units make a credit, so 21 units show as "10.5" and 20 as "10".
        text = QString::number(magnitude / 2);
        if (magnitude % 2 != 0)
            text += mark + u"5"_s;
    }
    return negative ? u"-"_s + text : text;
}

std::optional<qint64> parseAmount(const QString &text, WalletKind kind)
{
    const std::optional<double> number = parseUserNumber(text.trimmed());
    if (!number)
        return std::nullopt;
    const std::optional<qint64> units = amountToUnits(*number, kind);
    if (!units || *units <= 0)
        return std::nullopt;
    return units;
}

QList<qint64> presets(WalletKind kind, qint64 minimumUnits)
{
    // With a euro minimum of 10000 the candidates start 10000, 10000; the loop drops the repeat
    // and leaves 10000, 25000, 50000. A credit minimum of 30 also drops 20.
    const QList<qint64> candidates =
        kind == WalletKind::Eur
            ? QList<qint64>{std::max<qint64>(minimumUnits, 5000), 10000, 25000, 50000}
            : QList<qint64>{minimumUnits, 20, 50, 100, 200};
    QList<qint64> kept;
    for (const qint64 units : candidates) {
        if (units > 0 && units >= minimumUnits && !kept.contains(units))
            kept.append(units);
    }
    return kept;
}

bool isLocalServer(const QString &serverBase, const QString &fallbackOrigin)
{
    const QString address = serverBase.trimmed().isEmpty() ? fallbackOrigin : serverBase;
    // QUrl finds a host only after a scheme and "//", and returns an IPv6 host without its
    // brackets, hence the plain "::1" below.
    const QString host = QUrl(address.trimmed()).host().toLower();
    return host == u"localhost" || host == u"127.0.0.1" || host == u"::1";
}

QStringList offeredProviders(const std::optional<QStringList> &configured,
                             const QString &serverBase, const QString &fallbackOrigin)
{
    // Only an absent list means both; an empty one offers neither.
    const QStringList listed = configured.value_or(QStringList{u"stripe"_s, u"paypal"_s});
    QStringList offered;
    for (const QString &provider : {u"stripe"_s, u"paypal"_s}) {
        if (listed.contains(provider))
            offered.append(provider);
    }
    if (isLocalServer(serverBase, fallbackOrigin))
        offered.append(u"mock"_s);
    return offered;
}

std::optional<QString> effectiveProvider(const QString &chosen, const QStringList &offered)
{
    if (offered.contains(chosen))
        return chosen;
    if (!offered.isEmpty())
        return offered.first();
    return std::nullopt;
}

QString normalizedPromoCode(const QString &text)
{
    // Capitals come first because they can lengthen the text ("ß" becomes "SS"), and the limit
    // must hold for the result.
    return text.toUpper().left(kMaxPromoLength);
}

} // namespace orv::walletrules
