#pragma once

#include "requests/vehicles/vehiclecascade.h"

#include <QtWidgets/QWidget>

#include <array>

class QGridLayout;
class QLineEdit;

namespace orv {

class I18nProvider;
class QueryHandle;
class StepCard;
class VehicleFields;
class VehicleTypeTabs;

namespace ui {
class Field;
class LiveTexts;
class LoadingPanel;
class Toggle;
} // namespace ui

// Step 1 of the flows that pick the vehicle from the shipped vehicle file (tuning, heavy
// vehicles): the number of brands of the type, "Loading…", the failure with Retry, the type tabs
// and the four list fields over the cascade — and, when the flow allows it, the switch to type
// the vehicle by hand with its four text fields. Everything it changes goes through the cascade;
// the flow writes the cascade's selection into its draft. `cascade`, `vehicles` and `i18n` must
// outlive the step.
class CascadeVehicleStep final : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // Offer "My vehicle is not in the list" and the text fields.
        bool manualEntry = false;
    };

    CascadeVehicleStep(VehicleCascade &cascade, QueryHandle &vehicles, I18nProvider &i18n,
                       Options options, QWidget *parent = nullptr);

    [[nodiscard]] StepCard *card() const { return m_card; }
    [[nodiscard]] VehicleTypeTabs *typeTabs() const { return m_tabs; }
    [[nodiscard]] VehicleFields *fields() const { return m_fields; }
    [[nodiscard]] ui::Toggle *manualSwitch() const { return m_manual; }
    // The text field of a level while typing by hand.
    [[nodiscard]] QLineEdit *manualEdit(CascadeLevel level) const;

    // Draws again from the cascade and the vehicle file's query.
    void render();

private:
    void buildManualFields();

    VehicleCascade &m_cascade;
    QueryHandle &m_vehicles;
    I18nProvider &m_i18n;
    Options m_options;
    ui::LiveTexts *m_texts;
    StepCard *m_card;
    ui::LoadingPanel *m_loading;
    QWidget *m_failed;
    VehicleTypeTabs *m_tabs;
    ui::Toggle *m_manual = nullptr;
    VehicleFields *m_fields;
    QWidget *m_manualFields = nullptr;
    QGridLayout *m_manualGrid = nullptr;
    std::array<QLineEdit *, 4> m_edits{};
    std::array<ui::Field *, 4> m_frames{};
};

} // namespace orv
