#pragma once

#include "requests/vehicles/vehiclecascade.h"

#include <QtCore/QString>
#include <QtWidgets/QWidget>

#include <array>

class QGridLayout;

namespace orv {

class I18nProvider;
namespace ui {
class Field;
class ListField;
} // namespace ui

// The four vehicle fields of the tuning and heavy-vehicle steps: brand, model, engine and ECU as
// required searchable list fields side by side (two rows when the window is narrow), bound to a
// cascade. The brand options carry each brand's number of models as a hint; a field is disabled
// while the level above it has no value; the field of the cascade's opened level opens its list
// by itself. Choosing calls the cascade's select for that level, clearing selects none.
//
// The fields draw again on every change of the cascade and of the interface language. Whether
// they are shown at all (file loaded, a current type) is the owner's call. `cascade` and `i18n`
// must outlive the widget. Main thread only.
class VehicleFields final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kLevels = 4;

    VehicleFields(VehicleCascade &cascade, I18nProvider &i18n, QWidget *parent = nullptr);

    [[nodiscard]] ui::ListField *field(CascadeLevel level) const;
    // The labelled frame around a field (label, required mark).
    [[nodiscard]] ui::Field *frame(CascadeLevel level) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    void relabel();
    void arrange();
    void choose(CascadeLevel level, const std::optional<QString> &value);
    void openNamedList();

    VehicleCascade &m_cascade;
    I18nProvider &m_i18n;
    QGridLayout *m_grid;
    std::array<ui::ListField *, kLevels> m_fields{};
    std::array<ui::Field *, kLevels> m_frames{};
    bool m_twoRows = false;
    // The opened level and selection last acted on.
    std::optional<CascadeLevel> m_openedShown;
    VehicleSelection m_selectionShown;
};

} // namespace orv
