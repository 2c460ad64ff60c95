#pragma once

#include "core/text/idtext.h"
#include "shell/ui/theme.h"

#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QString>

// What every jobs screen reads the same way from a job's summary or record: the display label's
// tone and open test, the vehicle as submitted and its title, and ids that may arrive as numbers.
namespace orv::jobs {

// The Italian display labels the server sends whatever the interface language.
namespace label {
inline constexpr auto Received = u"Ricevuta";
inline constexpr auto AwaitingQuote = u"In attesa preventivo";
inline constexpr auto AwaitingAcceptance = u"In attesa accettazione";
inline constexpr auto AwaitingCustomer = u"In attesa cliente";
inline constexpr auto InProgress = u"In lavorazione";
inline constexpr auto UnderReview = u"In verifica";
inline constexpr auto AwaitingPayment = u"Pronta in attesa pagamento";
inline constexpr auto Delivered = u"Consegnata";
inline constexpr auto RevisionRequested = u"Revisione richiesta";
inline constexpr auto QuoteDeclined = u"Preventivo rifiutato";
inline constexpr auto Cancelled = u"Annullata";
inline constexpr auto Closed = u"Chiusa";
} // namespace label

// The badge tone of a display label; slate for a label the client does not know.
[[nodiscard]] theme::Tone labelTone(const QString &label);
// A job is open unless it was closed or cancelled; a label the client does not know is open.
[[nodiscard]] bool isOpenLabel(const QString &label);

// The vehicle of a job as submitted: every field a text, empty when absent or not a text.
struct JobVehicle {
    QString category;
    QString brand;
    QString model;
    QString engine;
    QString ecu;
    QString year;
    QString displacement;
    QString power;
    QString powerUnit;
    QString tool;
    QString method;
    QString plate;
    QString vin;
    QString notes;

    [[nodiscard]] static JobVehicle fromJson(const QJsonValue &value);
    [[nodiscard]] static JobVehicle fromJson(const QJsonObject &object);
    // The fourteen fields, every one as a text (empty ones included).
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const JobVehicle &, const JobVehicle &) = default;
};

// Brand, model and engine, empty ones skipped, joined by single spaces.
[[nodiscard]] QString vehicleTitle(const JobVehicle &vehicle);
// The title, or the ECU when the title is empty: what a heading shows.
[[nodiscard]] QString vehicleHeading(const JobVehicle &vehicle);

// Ids read as text, whatever type the server sent them as.
using orv::idText;

} // namespace orv::jobs

Q_DECLARE_TYPEINFO(orv::jobs::JobVehicle, Q_RELOCATABLE_TYPE);
