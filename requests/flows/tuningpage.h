#pragma once

#include "requests/widgets/summarypanel.h"
#include "requests/wizard/stepindicator.h"

#include <QtWidgets/QWidget>

#include <memory>

namespace orv {

class QueryHandle;
class StepCard;
class VehicleCascade;
class VehicleFields;
class VehicleTypeTabs;
class WizardEngine;
class WizardPage;
struct ScreenContext;

namespace ui {
class AlertBox;
class Button;
class LiveTexts;
class LoadingPanel;
} // namespace ui

// The tuning flow at /tuning: cars and bikes with the full vehicle selection (type, brand,
// model, engine, ECU from the shipped vehicle file), then every function the server offers for
// that ECU, priced at once for the immediate categories.
class TuningPage final : public QWidget {
    Q_OBJECT
public:
    explicit TuningPage(ScreenContext &context, QWidget *parent = nullptr);
    ~TuningPage() override;

    [[nodiscard]] WizardEngine &engine() const { return *m_engine; }
    [[nodiscard]] VehicleCascade &cascade() const { return *m_cascade; }
    [[nodiscard]] WizardPage *page() const { return m_page; }
    [[nodiscard]] VehicleTypeTabs *typeTabs() const { return m_tabs; }
    [[nodiscard]] VehicleFields *vehicleFields() const { return m_fields; }

    [[nodiscard]] QList<WizardStep> steps() const;
    [[nodiscard]] QList<SummaryLine> summaryLines() const;

private:
    [[nodiscard]] QWidget *buildVehicleStep();
    void followSession();
    void followFile();
    void followEngine();
    void renderVehicleStep();

    ScreenContext &m_context;
    std::unique_ptr<WizardEngine> m_engine;
    std::unique_ptr<VehicleCascade> m_cascade;
    std::unique_ptr<QueryHandle> m_vehicles;
    ui::LiveTexts *m_texts = nullptr;
    StepCard *m_vehicleCard = nullptr;
    ui::LoadingPanel *m_loading = nullptr;
    QWidget *m_failed = nullptr;
    VehicleTypeTabs *m_tabs = nullptr;
    VehicleFields *m_fields = nullptr;
    WizardPage *m_page = nullptr;
};

} // namespace orv
