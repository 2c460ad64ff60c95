#pragma once

#include "requests/vehicles/vehiclecascade.h"
#include "requests/widgets/summarypanel.h"
#include "requests/wizard/stepindicator.h"

#include <QtWidgets/QWidget>

#include <memory>
#include <optional>

namespace orv {

class ImmoSelection;
class QueryHandle;
class StepCard;
class VehicleTypeTabs;
class WizardEngine;
class WizardPage;
struct ScreenContext;

namespace ui {
class AlertBox;
class Field;
class ListField;
class LiveTexts;
class LoadingPanel;
} // namespace ui

// The immobilizer flow at /immo: cars and bikes by brand and ECU only, from the immobilizer
// menu (the ECUs the server's price list has immobilizer functions for); model and engine are
// never asked. The functions offered are the immobilizer ones of the chosen ECU.
class ImmoPage final : public QWidget {
    Q_OBJECT
public:
    explicit ImmoPage(ScreenContext &context, QWidget *parent = nullptr);
    ~ImmoPage() override;

    [[nodiscard]] WizardEngine &engine() const { return *m_engine; }
    [[nodiscard]] ImmoSelection &selection() const { return *m_selection; }
    [[nodiscard]] WizardPage *page() const { return m_page; }
    [[nodiscard]] StepCard *vehicleCard() const { return m_vehicleCard; }
    [[nodiscard]] VehicleTypeTabs *typeTabs() const { return m_tabs; }
    [[nodiscard]] ui::ListField *brandField() const { return m_brand; }
    [[nodiscard]] ui::ListField *ecuField() const { return m_ecu; }
    [[nodiscard]] ui::AlertBox *emptyNotice() const { return m_empty; }

    [[nodiscard]] QList<WizardStep> steps() const;
    [[nodiscard]] QList<SummaryLine> summaryLines() const;

private:
    [[nodiscard]] QWidget *buildVehicleStep();
    void followSession();
    void followMenu();
    void followEngine();
    void renderVehicleStep();
    void relabel();
    void openNamedList();

    ScreenContext &m_context;
    std::unique_ptr<WizardEngine> m_engine;
    std::unique_ptr<ImmoSelection> m_selection;
    std::unique_ptr<QueryHandle> m_menu;
    ui::LiveTexts *m_texts = nullptr;
    StepCard *m_vehicleCard = nullptr;
    ui::LoadingPanel *m_loading = nullptr;
    QWidget *m_failed = nullptr;
    ui::AlertBox *m_empty = nullptr;
    VehicleTypeTabs *m_tabs = nullptr;
    QWidget *m_fields = nullptr;
    ui::Field *m_brandFrame = nullptr;
    ui::Field *m_ecuFrame = nullptr;
    ui::ListField *m_brand = nullptr;
    ui::ListField *m_ecu = nullptr;
    WizardPage *m_page = nullptr;
    // The opened level and selection last acted on, so a redraw for another reason (language,
    // the draft handing the same selection back) opens nothing again.
    std::optional<CascadeLevel> m_openedShown;
    VehicleSelection m_selectionShown;
};

} // namespace orv
