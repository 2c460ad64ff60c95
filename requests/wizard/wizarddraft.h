#pragma once

#include "requests/catalog/catalogrecords.h"
#include "requests/vehicles/vehiclecascade.h"
#include "requests/wizard/requestdetails.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>

namespace orv {

// The choices of a request being prepared, kept across restarts (one per flow, server and user).
struct WizardDraft {
    VehicleSelection vehicle;
    QList<OperationId> operations; // in the order ticked
    RequestDetails details;
    // The request's idempotency key: the same for every submission of this draft, new with a
    // new draft, so the server can recognise a request repeated after an unclear failure.
    QString key;

    // A new draft with a new key and nothing chosen.
    [[nodiscard]] static WizardDraft fresh();
    // A stored draft laid over a new one member by member: a member that is missing or of the
    // wrong type keeps its default, so a draft written by an older version (or damaged) still
    // opens. Anything but an object gives a new draft.
    [[nodiscard]] static WizardDraft fromJson(const QJsonValue &value);
    [[nodiscard]] QJsonObject toJson() const;

    friend bool operator==(const WizardDraft &, const WizardDraft &) = default;
};

} // namespace orv
