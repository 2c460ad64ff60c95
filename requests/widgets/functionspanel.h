#pragma once

#include "requests/catalog/catalogrecords.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QGridLayout;
class QLabel;
class QVBoxLayout;

namespace orv {

class FunctionTile;
class I18nProvider;
class WizardEngine;

namespace ui {
class AlertBox;
class LiveTexts;
} // namespace ui

// The content of the functions step: placeholders while the offer loads, the warning when
// nothing is offered, the line of ECU-specific prices, and the offered functions as check-box
// tiles in a real-time and a remote group (headers only when both show). A tile toggles the
// operation in the engine's draft. Tiles are kept across changes of the price or the selection, so
// focus stays where it was; they are rebuilt only when the offer itself changes. `engine` and
// `i18n` must outlive the panel.
class FunctionsPanel final : public QWidget {
    Q_OBJECT
public:
    FunctionsPanel(WizardEngine &engine, I18nProvider &i18n, QWidget *parent = nullptr);

    // The tile of an operation, or null when it is not offered.
    [[nodiscard]] FunctionTile *tile(const OperationId &id) const;
    [[nodiscard]] QList<FunctionTile *> tiles() const;
    // The warning shown (empty when none).
    [[nodiscard]] QString warning() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    void rebuild();
    void arrange();
    [[nodiscard]] QString signature() const;

    WizardEngine &m_engine;
    I18nProvider &m_i18n;
    ui::LiveTexts *m_texts;
    QVBoxLayout *m_layout;
    QWidget *m_placeholders;
    ui::AlertBox *m_warning;
    QWidget *m_ecuLine;
    QWidget *m_groups;
    QString m_signature;
    int m_columns = 0;
    QHash<OperationId, FunctionTile *> m_tiles;
    QList<QGridLayout *> m_grids;
    QList<QList<FunctionTile *>> m_groupTiles;
};

} // namespace orv
