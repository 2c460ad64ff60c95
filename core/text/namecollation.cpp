#include "core/text/namecollation.h"

#include <unicode/coll.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

namespace orv::collation {

namespace {

std::unique_ptr<icu::Collator> makeCollator(bool numeric)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(
        icu::Collator::createInstance(icu::Locale::getEnglish(), status));
    if (U_FAILURE(status) || !collator)
        throw std::runtime_error("ICU has no English collator");
    collator->setStrength(icu::Collator::PRIMARY);
    collator->setAttribute(UCOL_NUMERIC_COLLATION, numeric ? UCOL_ON : UCOL_OFF, status);
    if (U_FAILURE(status))
        throw std::runtime_error("ICU refuses the collator's attributes");
    return collator;
}

const icu::Collator &orderingCollator()
{
    static const std::unique_ptr<icu::Collator> collator = makeCollator(true);
    return *collator;
}

// Numeric ordering would make "C09" equal "C9"; matching a stored name asks for the same
// letters and digits, only case and accents may differ.
const icu::Collator &matchingCollator()
{
    static const std::unique_ptr<icu::Collator> collator = makeCollator(false);
    return *collator;
}

bool isPrintableAscii(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    }
    return true;
}

const char16_t *units(QStringView text)
{
    return reinterpret_cast<const char16_t *>(text.utf16());
}

} // namespace

int compare(QStringView a, QStringView b)
{
    UErrorCode status = U_ZERO_ERROR;
    return int(orderingCollator().compare(units(a), int32_t(a.size()), units(b), int32_t(b.size()),
                                          status));
}

bool sameBaseLetters(QStringView a, QStringView b)
{
    if (a == b || a.compare(b, Qt::CaseInsensitive) == 0)
        return true;
    // Printable ASCII has no ignorable characters and no accents, so for such names letter case
    // is the only difference the collator could overlook. Most names are plain ASCII, and
    // lookups compare a name with every entry before it in its list.
    if (isPrintableAscii(a) && isPrintableAscii(b))
        return false;
    UErrorCode status = U_ZERO_ERROR;
    return matchingCollator().compare(units(a), int32_t(a.size()), units(b), int32_t(b.size()),
                                      status)
           == UCOL_EQUAL;
}

QByteArray sortKey(QStringView text)
{
    const icu::Collator &collator = orderingCollator();
    QByteArray key(64, Qt::Uninitialized);
    int32_t length =
        collator.getSortKey(units(text), int32_t(text.size()),
                            reinterpret_cast<uint8_t *>(key.data()), int32_t(key.size()));
    if (length > key.size()) {
        key.resize(length);
        length = collator.getSortKey(units(text), int32_t(text.size()),
                                     reinterpret_cast<uint8_t *>(key.data()), length);
    }
    key.truncate(length);
    return key;
}

void sort(QStringList &names)
{
    if (names.size() < 2)
        return;
    std::vector<std::pair<QByteArray, QString>> keyed;
    keyed.reserve(std::size_t(names.size()));
    for (QString &name : names)
        keyed.emplace_back(sortKey(name), std::move(name));
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (qsizetype i = 0; i < names.size(); ++i)
        names[i] = std::move(keyed[std::size_t(i)].second);
}

} // namespace orv::collation
