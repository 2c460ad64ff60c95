/*
 * Turns a job's display label into a badge tone and an open test, and carries the submitted
 * vehicle between JSON and JobVehicle. Labels are compared as exact, case-sensitive text, so a
 * variant spelling falls through to slate and counts as open. The vehicle reader and writer share
 * the same fourteen member names, and the title helpers work from the parsed struct alone.
 */
#include "jobs/records/jobstatus.h"

#include "jobs/records/jsonmembers.h"

#include <QtCore/QJsonObject>

#include <array>
#include <cmath>
#include <utility>

using namespace Qt::StringLiterals;

namespace orv::jobs {

namespace {

const std::array<std::pair<QStringView, theme::Tone>, 12> &toneTable()
{
    // The size must equal the number of rows: a spare row would hold an empty name, which an empty
    // label would match before the slate fallback is reached. The views point at literals that
    // live as long as the program.
    static const std::array<std::pair<QStringView, theme::Tone>, 12> table{{
        {label::Received, theme::Tone::Blue},
        {label::AwaitingQuote, theme::Tone::Amber},
        {label::AwaitingAcceptance, theme::Tone::Amber},
        {label::AwaitingCustomer, theme::Tone::Amber},
        {label::InProgress, theme::Tone::Cyan},
        {label::UnderReview, theme::Tone::Violet},
        {label::AwaitingPayment, theme::Tone::Orange},
        {label::Delivered, theme::Tone::Emerald},
        {label::RevisionRequested, theme::Tone::Fuchsia},
        {label::QuoteDeclined, theme::Tone::Rose},
        {label::Cancelled, theme::Tone::Rose},
        {label::Closed, theme::Tone::Slate},
    }};
    return table;
}

} // namespace

theme::Tone labelTone(const QString &text)
{
    for (const auto &[name, tone] : toneTable()) {
        if (text == name)
            return tone;
    }
    return theme::Tone::Slate;
}

bool isOpenLabel(const QString &text)
{
    return text != label::Closed && text != label::Cancelled;
}

JobVehicle JobVehicle::fromJson(const QJsonValue &value)
{
    // A value that is not an object becomes an empty one here, so each field ends up empty.
    return fromJson(value.toObject());
}

JobVehicle JobVehicle::fromJson(const QJsonObject &object)
{
    // The jobs list reads fourteen members for every one of thousands of jobs.
    const auto text = [&object](QLatin1StringView name) { return textAt(object, name); };
    JobVehicle vehicle;
    vehicle.category = text("category"_L1);
    vehicle.brand = text("brand"_L1);
    vehicle.model = text("model"_L1);
    vehicle.engine = text("engine"_L1);
    vehicle.ecu = text("ecu"_L1);
    vehicle.year = text("year"_L1);
    vehicle.displacement = text("displacement"_L1);
    vehicle.power = text("power"_L1);
    vehicle.powerUnit = text("powerUnit"_L1);
    vehicle.tool = text("tool"_L1);
    vehicle.method = text("method"_L1);
    vehicle.plate = text("plate"_L1);
    vehicle.vin = text("vin"_L1);
    vehicle.notes = text("notes"_L1);
    return vehicle;
}

QJsonObject JobVehicle::toJson() const
{
    // These names must stay in step with fromJson(): a name changed on one side only loses that
    // field on a round trip.
    return {{u"category"_s, category},
            {u"brand"_s, brand},
            {u"model"_s, model},
            {u"engine"_s, engine},
            {u"ecu"_s, ecu},
            {u"year"_s, year},
            {u"displacement"_s, displacement},
            {u"power"_s, power},
            {u"powerUnit"_s, powerUnit},
            {u"tool"_s, tool},
            {u"method"_s, method},
            {u"plate"_s, plate},
            {u"vin"_s, vin},
            {u"notes"_s, notes}};
}

QString vehicleTitle(const JobVehicle &vehicle)
{
    QStringList parts;
    // Skipping empty parts before the join keeps double spaces out: "A", "" and "C" give "A C".
    for (const QString *part : {&vehicle.brand, &vehicle.model, &vehicle.engine}) {
        if (!part->isEmpty())
            parts.append(*part);
    }
    return parts.join(u' ');
}

QString vehicleHeading(const JobVehicle &vehicle)
{
    QString title = vehicleTitle(vehicle);
    return title.isEmpty() ? vehicle.ecu : title;
}

} // namespace orv::jobs
