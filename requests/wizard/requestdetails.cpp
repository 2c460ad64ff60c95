/*
 * Maps field names to the members of the details record through one table, and applies the input
 * rules for those names. Reading, writing and access by name all walk that table, so a member left
 * out of it would be neither stored nor found. Limits and display order are separate lists keyed
 * by the same names, so a new field may need a row in each.
 */
#include "requests/wizard/requestdetails.h"

#include <array>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

// The members of the record with where each lives, in the order the record is written.
struct Member {
    QStringView name;
    QString RequestDetails::*value;
};

// The size must match the rows: a spare row would hold an empty name and a null member pointer,
// which toJson would dereference.
constexpr std::array<Member, 9> kMembers{{
    {u"tool", &RequestDetails::tool},
    {u"method", &RequestDetails::method},
    {u"plate", &RequestDetails::plate},
    {u"vin", &RequestDetails::vin},
    {u"year", &RequestDetails::year},
    {u"displacement", &RequestDetails::displacement},
    {u"power", &RequestDetails::power},
    {u"powerUnit", &RequestDetails::powerUnit},
    {u"notes", &RequestDetails::notes},
}};

// The match is exact, including case, and the pointer leads into the constant table, so it stays
// valid.
const Member *member(QStringView name)
{
    for (const Member &m : kMembers) {
        if (m.name == name)
            return &m;
    }
    return nullptr;
}

struct Limit {
    QStringView field;
    // Counted in UTF-16 units, as QString::size() does: an emoji usually takes two or more.
    int characters;
};

constexpr std::array<Limit, 7> kLimits{{
    {u"tool", 200},
    {u"plate", 20},
    {u"vin", 32},
    {u"year", 4},
    {u"power", 6},
    {u"displacement", 20},
    {u"notes", 4000},
}};

// The fields shown in every flow, and those the server may add by requiring them.
const QSet<QString> &alwaysShown()
{
    static const QSet<QString> fields{u"tool"_s, u"method"_s, u"plate"_s, u"vin"_s, u"notes"_s};
    return fields;
}

bool isAsciiDigit(QChar c)
{
    // QChar::isDigit would also let through the digits of other scripts.
    return c >= u'0' && c <= u'9';
}

QStringList activeNames(const QList<CatalogItem> &items, QLatin1StringView kind)
{
    QStringList names;
    for (const CatalogItem &item : items) {
        // The first occurrence sets the position. Names are compared with case, so "OBD" and "obd"
        // would both stay.
        if (item.active && item.kind == kind && !item.name.isEmpty() && !names.contains(item.name))
            names.append(item.name);
    }
    return names;
}

} // namespace

RequestDetails RequestDetails::fromJson(const QJsonValue &value)
{
    RequestDetails details;
    const QJsonObject json = value.toObject();
    for (const Member &m : kMembers) {
        const QJsonValue found = json.value(m.name);
        if (found.isString())
            details.*m.value = found.toString();
    }
    // Checked after the merge, and with exact case: "KW" becomes "HP".
    if (details.powerUnit != kHp && details.powerUnit != kKw)
        details.powerUnit = kHp.toString();
    return details;
}

QJsonObject RequestDetails::toJson() const
{
    QJsonObject json;
    for (const Member &m : kMembers)
        json.insert(m.name, this->*m.value);
    return json;
}

QString RequestDetails::value(QStringView field) const
{
    const Member *m = member(field);
    return m ? this->*m->value : QString();
}

void RequestDetails::setValue(QStringView field, const QString &value)
{
    if (const Member *m = member(field))
        this->*m->value = value;
}

const QStringList &detailFieldOrder()
{
    static const QStringList order{u"tool"_s, u"method"_s, u"plate"_s,        u"vin"_s,
                                   u"year"_s, u"power"_s,  u"displacement"_s, u"notes"_s};
    return order;
}

QStringList detailFields(DraftFlow flow, const QSet<QString> &required)
{
    // The immobilizer flow has no engine data of its own; the server may still ask for some.
    const bool allVehicleData = flow != DraftFlow::Immo;
    // For the immobilizer flow with "power" and "model" required, this gives tool, method, plate,
    // vin, power, notes. "model" drops out because only names in the display order are considered.
    QStringList fields;
    for (const QString &field : detailFieldOrder()) {
        if (alwaysShown().contains(field) || allVehicleData || required.contains(field))
            fields.append(field);
    }
    return fields;
}

int detailInputLimit(QStringView field)
{
    for (const Limit &limit : kLimits) {
        if (limit.field == field)
            return limit.characters;
    }
    return 0;
}

QString filterDetailInput(QStringView field, const QString &typed)
{
    QString text;
    if (field == u"plate" || field == u"vin") {
        text = typed.toUpper();
    } else if (field == u"year") {
        text.reserve(typed.size());
        for (QChar c : typed) {
            if (isAsciiDigit(c))
                text.append(c);
        }
    } else if (field == u"power") {
        text.reserve(typed.size());
        for (QChar c : typed) {
            if (isAsciiDigit(c) || c == u'.' || c == u',')
                text.append(c);
        }
    } else {
        text = typed;
    }
    // The limit applies after filtering, so dropped characters use up none of it: "20a19" as a
    // year becomes "2019". Upper-casing can also lengthen a text, so an earlier cut could leave it
    // too long.
    const int limit = detailInputLimit(field);
    if (limit > 0 && text.size() > limit) {
        // If unit 4000 of the notes is the first half of a pair, 3999 units are kept.
        qsizetype cut = limit;
        // Half a character would reach the server as an unpaired surrogate.
        if (text.at(cut - 1).isHighSurrogate())
            --cut;
        text.truncate(cut);
    }
    return text;
}

QStringList toolChoices(const QList<CatalogItem> &items)
{
    return activeNames(items, "tool"_L1);
}

QStringList methodChoices(const QList<CatalogItem> &items)
{
    QStringList names = activeNames(items, "method"_L1);
    // Only methods have built-in choices; toolChoices may return an empty list.
    if (names.isEmpty())
        names = {u"OBD"_s, u"Bench"_s, u"Boot"_s};
    return names;
}

} // namespace orv
