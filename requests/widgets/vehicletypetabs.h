#pragma once

#include "requests/vehicles/vehicletype.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtWidgets/QWidget>

#include <optional>

class QAbstractButton;

namespace orv {

class I18nProvider;

namespace ui {
class LiveTexts;
class Tabs;
} // namespace ui

// The vehicle type tabs of the vehicle steps: a strip of pill tabs (ui::Tabs), one per given
// type, in type order, with the type's pictogram, its label and, when its count is not zero, the
// count in a small badge. The tab of the current type is marked as selected; arrow keys move
// between the tabs like in every tab strip.
//
// The tabs never change the current type by themselves: a click on a tab emits typeChosen and the
// owner decides (for the cascade, setType) and calls setTypes again. Labels follow the interface
// language. `i18n` must outlive the tabs. Main thread only.
class VehicleTypeTabs final : public QWidget {
    Q_OBJECT

public:
    explicit VehicleTypeTabs(I18nProvider &i18n, QWidget *parent = nullptr);

    // The tabs to show; `counts` holds one count per type in the same order (missing entries show
    // no badge). Types are shown in type order whatever order they come in.
    void setTypes(const QList<VehicleType> &types, const QList<qsizetype> &counts = {});
    void setCurrent(std::optional<VehicleType> type);
    [[nodiscard]] std::optional<VehicleType> current() const { return m_current; }

    [[nodiscard]] QList<VehicleType> types() const;
    // The tab of `type`, or null when it is not shown. Its text is the label, for tests and
    // screen readers.
    [[nodiscard]] QAbstractButton *tab(VehicleType type) const;
    // The badge of `type` as shown: empty when there is none.
    [[nodiscard]] QString badgeText(VehicleType type) const;

    // The pictogram of a type (an icon name).
    [[nodiscard]] static QString pictogram(VehicleType type);

Q_SIGNALS:
    // The user clicked the tab of `type` (also the current one).
    void typeChosen(VehicleType type);

private:
    I18nProvider &m_i18n;
    ui::Tabs *m_tabs;
    ui::LiveTexts *m_texts;
    QList<VehicleType> m_types;
    std::optional<VehicleType> m_current;
};

} // namespace orv
