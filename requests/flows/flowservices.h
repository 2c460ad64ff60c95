#pragma once

#include "core/i18n/i18nprovider.h"
#include "core/storage/localstate.h"
#include "requests/vehicles/vehicletype.h"
#include "requests/wizard/wizardbackend.h"
#include "requests/wizard/wizardengine.h"
#include "shell/shellcontext.h"

#include <memory>
#include <optional>

// What every request screen hands its engine, and the label of a vehicle type, in one place.
namespace orv::flows {

// The engine's services from the screen's context, talking to the real server.
[[nodiscard]] inline WizardServices servicesOf(ScreenContext &context)
{
    return {
        context.cache,      context.state.drafts(),
        context.i18n,       context.feedback,
        context.navigation, std::make_shared<ServerWizardBackend>(context.api, context.transfer)};
}

// The type's name in the interface language; empty without a type.
[[nodiscard]] inline QString typeLabel(const I18nProvider &i18n, std::optional<VehicleType> type)
{
    return type ? i18n.t(QStringLiteral("type.") + vehicleTypeKey(*type)) : QString();
}

} // namespace orv::flows
