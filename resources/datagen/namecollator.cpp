/*
 * Orders names with an ICU collator that is configured once in the constructor and then used by
 * both comparisons. lessForOutput asks compare first and falls back on the exact text only for
 * names the collator finds equal.
 */
#include "resources/datagen/namecollator.h"

#include <unicode/coll.h>

#include <stdexcept>

namespace orv::datagen {

NameCollator::NameCollator()
{
    UErrorCode status = U_ZERO_ERROR;
    m_collator.reset(icu::Collator::createInstance(icu::Locale::getEnglish(), status));
    if (U_FAILURE(status) || !m_collator)
        throw std::runtime_error("ICU has no English collator");
    // Primary strength ignores case and accents; with numeric collation on, "C9" sorts before
    // "C10" because 9 is less than 10.
    m_collator->setStrength(icu::Collator::PRIMARY);
    m_collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    if (U_FAILURE(status))
        throw std::runtime_error("ICU collator refuses numeric ordering");
}

NameCollator::~NameCollator() = default;

int NameCollator::compare(QStringView a, QStringView b) const
{
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result =
        m_collator->compare(reinterpret_cast<const char16_t *>(a.utf16()), int32_t(a.size()),
                            reinterpret_cast<const char16_t *>(b.utf16()), int32_t(b.size()),
                            status);
    return int(result);
}

bool NameCollator::lessForOutput(QStringView a, QStringView b) const
{
    const int order = compare(a, b);
    return order != 0 ? order < 0 : a.compare(b) < 0;
}

} // namespace orv::datagen
