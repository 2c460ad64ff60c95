#include "requests/wizard/requestdetails.h"

using namespace Qt::StringLiterals;

namespace orv {

RequestDetails RequestDetails::fromJson(const QJsonValue &value)
{
    const QJsonObject json = value.toObject();
    RequestDetails d;
    const auto text = [&json](const char *name, QString &into) {
        const QJsonValue v = json.value(QLatin1StringView(name));
        if (v.isString())
            into = v.toString();
    };
    text("tool", d.tool);
    text("method", d.method);
    text("plate", d.plate);
    text("vin", d.vin);
    text("year", d.year);
    text("displacement", d.displacement);
    text("power", d.power);
    text("powerUnit", d.powerUnit);
    text("notes", d.notes);
    if (d.powerUnit != "kW"_L1)
        d.powerUnit = u"HP"_s;
    return d;
}

QJsonObject RequestDetails::toJson() const
{
    return {{"tool"_L1, tool},   {"method"_L1, method},       {"plate"_L1, plate},
            {"vin"_L1, vin},     {"year"_L1, year},           {"displacement"_L1, displacement},
            {"power"_L1, power}, {"powerUnit"_L1, powerUnit}, {"notes"_L1, notes}};
}

QStringList detailFields(DraftFlow flow, const QSet<QString> &required)
{
    QStringList fields;
    const bool immo = flow == DraftFlow::Immo;
    for (const QString &name : {u"tool"_s, u"method"_s, u"plate"_s, u"vin"_s, u"year"_s, u"power"_s,
                                u"displacement"_s, u"notes"_s}) {
        const bool optionalForImmo =
            name == "year"_L1 || name == "power"_L1 || name == "displacement"_L1;
        if (!immo || !optionalForImmo || required.contains(name))
            fields.append(name);
    }
    return fields;
}

} // namespace orv
