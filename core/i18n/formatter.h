#pragma once

#include "core/i18n/formatting.h"

#include <unicode/datefmt.h>
#include <unicode/numberformatter.h>
#include <unicode/reldatefmt.h>

#include <memory>

namespace orv {

// The ICU formatters of one language. Building them reads locale data and costs far more than a
// formatting call, so each thread keeps one Formatter per language (`of`). Not thread-safe: ICU
// date formats keep a calendar they change while formatting; `of` gives every thread its own.
class Formatter final {
public:
    explicit Formatter(Language language);
    ~Formatter();
    Formatter(const Formatter &) = delete;
    Formatter &operator=(const Formatter &) = delete;

    // This thread's formatter for the language, built on first use.
    [[nodiscard]] static const Formatter &of(Language language);

    [[nodiscard]] QString amount(qint64 units, WalletKind kind) const;
    [[nodiscard]] QString euro(qint64 cents) const;
    // Instants are milliseconds since the epoch, shown in the default time zone.
    [[nodiscard]] QString dateTime(qint64 msecs) const;
    [[nodiscard]] QString date(qint64 msecs) const;
    [[nodiscard]] QString relative(qint64 msecs, qint64 nowMsecs) const;
    [[nodiscard]] QString size(qint64 bytes) const;

private:
    Language m_language;
    icu::number::LocalizedNumberFormatter m_eurUnits;
    icu::number::LocalizedNumberFormatter m_creditUnits;
    icu::number::LocalizedNumberFormatter m_euro;
    icu::number::LocalizedNumberFormatter m_size;
    std::unique_ptr<icu::DateFormat> m_dateTime;
    std::unique_ptr<icu::DateFormat> m_date;
    std::unique_ptr<icu::RelativeDateTimeFormatter> m_relative;
};

} // namespace orv
