#pragma once

#include "core/i18n/formatting.h"
#include "core/money/walletkind.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

// The wallet screen's rules that depend on nothing but their inputs.
namespace orv::walletrules {

// An amount as the amount field holds it: the decimal mark of the interface language (English a
// point, Italian a comma), no grouping; exactly two decimals for euros, up to one for credits.
[[nodiscard]] QString fieldFormat(qint64 units, WalletKind kind, Language language);

// The typed amount in minor units: nothing when it is not a number, finer than one unit, or not
// above zero.
[[nodiscard]] std::optional<qint64> parseAmount(const QString &text, WalletKind kind);

// The quick picks, in minor units, never below the minimum, without repeats and never zero:
// euros from the larger of the minimum and EUR 50, then 100, 250 and 500; credits from the
// minimum, then 10, 25, 50 and 100 credits.
[[nodiscard]] QList<qint64> presets(WalletKind kind, qint64 minimumUnits);

// Whether the server address (or, without one, the window's origin) names this machine.
[[nodiscard]] bool isLocalServer(const QString &serverBase, const QString &fallbackOrigin = {});

// The payment providers offered, in order: `stripe` and `paypal` when the server lists them (both
// when it sends no list), and `mock` whenever the server runs on this machine.
[[nodiscard]] QStringList offeredProviders(const std::optional<QStringList> &configured,
                                           const QString &serverBase,
                                           const QString &fallbackOrigin = {});

// The chosen provider when it is offered, else the first offered, else nothing.
[[nodiscard]] std::optional<QString> effectiveProvider(const QString &chosen,
                                                       const QStringList &offered);

// A promotion code as the field keeps it: capitals, at most 64 characters.
[[nodiscard]] QString normalizedPromoCode(const QString &text);

} // namespace orv::walletrules
