/*
 * Puts a broken data rule into words: each rule maps to a fixed short name, and toString joins
 * that name with the place and the detail into one report line.
 */
#include "resources/datagen/dataviolation.h"

using namespace Qt::StringLiterals;

namespace orv::datagen {

QString ruleName(DataRule rule)
{
    switch (rule) {
    case DataRule::Format:
        return u"format"_s;
    case DataRule::EmptyName:
        return u"empty-name"_s;
    case DataRule::PaddedName:
        return u"padded-name"_s;
    case DataRule::DuplicateName:
        return u"duplicate-name"_s;
    case DataRule::Unsorted:
        return u"unsorted"_s;
    case DataRule::EmptyList:
        return u"empty-list"_s;
    case DataRule::BadEcuIndex:
        return u"bad-ecu-index"_s;
    case DataRule::UnsortedEcuIndexes:
        return u"unsorted-ecu-indexes"_s;
    case DataRule::UnusedEcu:
        return u"unused-ecu"_s;
    case DataRule::ImmoEcus:
        return u"immo-ecus"_s;
    case DataRule::ImmoBrands:
        return u"immo-brands"_s;
    case DataRule::ImmoTypes:
        return u"immo-types"_s;
    case DataRule::ImmoEcuIndexes:
        return u"immo-ecu-indexes"_s;
    }
    return {};
}

QString DataViolation::toString() const
{
    // The three-argument arg() substitutes in a single pass, so a data name that itself contains
    // "%1" or "%3" is printed as it stands and not replaced.
    return u"%1 at %2: %3"_s.arg(ruleName(rule), where, detail);
}

} // namespace orv::datagen
