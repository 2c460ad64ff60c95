#pragma once

#include "core/money/walletkind.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <optional>

namespace orv {

// The interface language. The stored preference is the text "it" or "en"; any other text means
// Italian.
enum class Language : quint8 { Italian, English };

[[nodiscard]] Language languageFromCode(QStringView code);
// "it" or "en".
[[nodiscard]] QString languageCode(Language language);

// Display formatting of amounts, dates and sizes with the locale data of the language: en-GB for
// English (en-IE for euro amounts), it-IT for Italian. Amounts are whole minor units: cents for
// euro wallets, half-credits for credit wallets.
//
// The locale formatters behind these functions are built on first use, once per language and
// thread, and kept for the rest of the run. Dates are shown in the time zone that is the
// process's default when a thread first formats in a language.

// "1,234.56 EUR" / "1.234,56 EUR" for euro wallets; "1.5 credits" / "1,5 crediti" for credit
// wallets (no singular form).
[[nodiscard]] QString formatAmount(qint64 units, WalletKind kind, Language language);
// The locale's currency style: "€1,234.56", "-€5.00" / "1.234,56 €", "-5,00 €".
[[nodiscard]] QString formatEuro(qint64 cents, Language language);

// `dateTime` is an ISO 8601 text as the server sends it. A text without an offset is a local
// time; a date alone is local midnight. A null, empty or unreadable text gives "—".
// Short date and 24-hour time: "31/12/2025, 14:05" / "31/12/25, 14:05".
[[nodiscard]] QString formatDateTime(const QString &dateTime, Language language);
// Medium date: "31 Dec 2025" / "31 dic 2025".
[[nodiscard]] QString formatDate(const QString &dateTime, Language language);
// The time relative to `now` in words where the locale has them ("yesterday", "l’altro ieri",
// "3 hours ago"); a year or more away, the medium date of `formatDate`.
[[nodiscard]] QString formatRelative(const QString &dateTime, Language language,
                                     const QDateTime &now = QDateTime::currentDateTimeUtc());

// "1023 B", "1.5 KiB" / "1,5 KiB", "128 MiB": at most two decimals, no unit above MiB.
[[nodiscard]] QString formatSize(qint64 bytes, Language language);

// A non-negative number typed by the user, in either language's writing: "1.234,5", "12,50",
// "1 000", "1.5". Signs, exponents, a missing integer part and several commas give nothing.
[[nodiscard]] std::optional<double> parseUserNumber(QStringView text);
// Euros or credits as whole minor units; nothing when the value is negative, not finite, too
// large, or finer than one unit (0.001 euros, 0.25 credits).
[[nodiscard]] std::optional<qint64> amountToUnits(double amount, WalletKind kind);
[[nodiscard]] double unitsToAmount(qint64 units, WalletKind kind);

// The name of a price tier as shown: the server's base tier is translated for English, any other
// name is shown as sent.
[[nodiscard]] QString tierLabel(const QString &tierName, Language language);

} // namespace orv
