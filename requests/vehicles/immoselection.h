#pragma once

#include "core/text/listmatch.h"
#include "requests/vehicles/immomenu.h"
#include "requests/vehicles/vehiclecascade.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace orv {

// The vehicle choice of the immobilizer flow: type, brand and ECU from the immobilizer menu
// (model and engine are never asked, and left in the selection as they are).
//
// Like the cascade, the selection belongs to the flow's draft: the flow hands it in with
// setSelection() and writes it back whenever selectionStored() fires. From the menu and the
// stored values it derives the menu types and their brand counts, the current type (the stored
// one when the menu has it), the brand list of that type, the current brand (exact text), the
// ECU list of that brand and the current ECU. It stores a selection itself on a choice, and when
// the menu is loaded and:
//   - no current type exists but the menu has types: the first menu type, no brand, no ECU;
//   - a stored brand or ECU is not current: both become their current values, so a brand the
//     menu dropped takes its ECU with it.
//
// Signals: selectionStored() after it changed the selection (never for a selection handed in
// unchanged); changed() after anything it derives may have changed. UI thread.
class ImmoSelection final : public QObject {
    Q_OBJECT
public:
    explicit ImmoSelection(QObject *parent = nullptr);

    // The loaded menu, or nothing while it loads or when loading failed.
    void setMenu(std::optional<ImmoMenu> menu);
    [[nodiscard]] bool isLoaded() const { return m_menu.has_value(); }
    [[nodiscard]] const std::optional<ImmoMenu> &menu() const { return m_menu; }
    // The selection as the draft holds it (on opening the flow, after a reset of the draft).
    void setSelection(const VehicleSelection &selection);
    [[nodiscard]] const VehicleSelection &selection() const { return m_selection; }

    // A type tab: the type with no brand and no ECU; the brand list opens.
    void setType(VehicleType type);
    // A brand (none: the field was cleared, which empties the ECU too). A brand with a single ECU
    // takes it at once; one with several opens the ECU list.
    void selectBrand(const std::optional<QString> &brand);
    // An ECU of the current brand (none: cleared). Closes whatever list was named.
    void selectEcu(const std::optional<QString> &ecu);

    [[nodiscard]] const QList<VehicleType> &types() const { return m_types; }
    // The number of brands of each menu type, in the order of types().
    [[nodiscard]] const QList<qsizetype> &counts() const { return m_counts; }
    [[nodiscard]] std::optional<VehicleType> type() const { return m_type; }
    [[nodiscard]] const QStringList &brands() const { return m_brands; }
    [[nodiscard]] std::optional<QString> brand() const { return m_brand; }
    [[nodiscard]] const QStringList &ecus() const { return m_ecus; }
    [[nodiscard]] std::optional<QString> ecu() const { return m_ecu; }
    // The brand list as options whose hint is the brand's number of ECUs ("3 ECU").
    [[nodiscard]] QList<ListOption> brandOptions() const;
    // The current brand's ECUs as the menu gives them, each hinted with its function labels.
    [[nodiscard]] QList<ListOption> ecuOptions() const;
    // The list that should open by itself next (Brand or Ecu). Screen state: none when made,
    // never stored in the draft.
    [[nodiscard]] std::optional<CascadeLevel> opened() const { return m_opened; }

Q_SIGNALS:
    void selectionStored();
    void changed();

private:
    void commit(const VehicleSelection &selection, std::optional<CascadeLevel> opened,
                VehicleSelection draftHolds);
    void derive();
    [[nodiscard]] bool applyRules();

    std::optional<ImmoMenu> m_menu;
    VehicleSelection m_selection;
    std::optional<CascadeLevel> m_opened;

    QList<VehicleType> m_types;
    QList<qsizetype> m_counts;
    std::optional<VehicleType> m_type;
    QStringList m_brands;
    std::optional<QString> m_brand;
    QStringList m_ecus;
    std::optional<QString> m_ecu;
};

} // namespace orv
