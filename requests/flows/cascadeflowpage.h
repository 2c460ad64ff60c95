#pragma once

#include "core/storage/draftstore.h"
#include "requests/widgets/summarypanel.h"
#include "requests/wizard/stepindicator.h"

#include <QtWidgets/QWidget>

#include <memory>

namespace orv {

class CascadeVehicleStep;
class QueryHandle;
class VehicleCascade;
class VehicleFields;
class VehicleTypeTabs;
class WizardEngine;
class WizardPage;
struct ScreenContext;

namespace ui {
class LiveTexts;
}

// The request flows that pick the vehicle from the shipped vehicle file, on the shared request
// page:
//   - tuning (/tuning): cars and bikes down to the ECU, every function the server offers for that
//     ECU, priced at once for the immediate categories;
//   - heavy vehicles (/heavy): trucks, buses, agricultural and construction machines, with the
//     vehicle typed by hand when it is not in the file; always quoted later, with a banner that
//     says so.
class CascadeFlowPage final : public QWidget {
    Q_OBJECT
public:
    // `flow` is DraftFlow::Tuning or DraftFlow::Heavy.
    CascadeFlowPage(ScreenContext &context, DraftFlow flow, QWidget *parent = nullptr);
    ~CascadeFlowPage() override;

    [[nodiscard]] WizardEngine &engine() const { return *m_engine; }
    [[nodiscard]] VehicleCascade &cascade() const { return *m_cascade; }
    [[nodiscard]] WizardPage *page() const { return m_page; }
    [[nodiscard]] CascadeVehicleStep *vehicleStep() const { return m_vehicleStep; }
    [[nodiscard]] VehicleTypeTabs *typeTabs() const;
    [[nodiscard]] VehicleFields *vehicleFields() const;

    [[nodiscard]] QList<WizardStep> steps() const;
    [[nodiscard]] QList<SummaryLine> summaryLines() const;

private:
    [[nodiscard]] bool heavy() const;
    [[nodiscard]] QWidget *buildBanner();
    void followSession();
    void followFile();
    void followEngine();

    ScreenContext &m_context;
    DraftFlow m_flow;
    std::unique_ptr<WizardEngine> m_engine;
    std::unique_ptr<VehicleCascade> m_cascade;
    std::unique_ptr<QueryHandle> m_vehicles;
    ui::LiveTexts *m_texts;
    CascadeVehicleStep *m_vehicleStep = nullptr;
    WizardPage *m_page = nullptr;
};

} // namespace orv
