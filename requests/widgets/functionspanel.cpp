/*
 * Turns the engine's current offer into tiles, or into placeholders or a warning when there are
 * none to show. Control runs in a circle: a click on a tile asks the engine to toggle the
 * operation, the engine's changed signal runs render, and render copies the engine's selection
 * back into the tiles. Render calls rebuild only when the signature of the offer differs from the
 * last one; rebuild makes the tiles anew and arrange spreads them over one or two columns, as it
 * also does after a resize.
 */
#include "requests/widgets/functionspanel.h"

#include "core/i18n/formatting.h"
#include "core/i18n/i18nprovider.h"
#include "requests/widgets/functiontile.h"
#include "requests/wizard/wizardengine.h"
#include "shell/ui/alertbox.h"
#include "shell/ui/icon.h"
#include "shell/ui/livetexts.h"
#include "shell/ui/plainlabel.h"
#include "shell/ui/shown.h"
#include "shell/ui/skeleton.h"
#include "shell/ui/theme.h"
#include "shell/ui/wraplabel.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

constexpr int kTwoColumnsFrom = 560;

QLabel *iconLabel(const QString &name, QRgb colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(
        ui::Icon::pixmap(name, 16, theme::colour(colour), parent->devicePixelRatioF()));
    label->setFixedSize(16, 16);
    return label;
}

} // namespace

FunctionsPanel::FunctionsPanel(WizardEngine &engine, I18nProvider &i18n, QWidget *parent)
    : QWidget(parent)
    , m_engine(engine)
    , m_i18n(i18n)
    , m_texts(new ui::LiveTexts(i18n, this))
    , m_layout(new QVBoxLayout(this))
    , m_placeholders(new QWidget(this))
    , m_warning(new ui::AlertBox(ui::AlertBox::Tone::Warning, {}, this))
    , m_ecuLine(new QWidget(this))
    , m_groups(new QWidget(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(theme::kSpace3);

    auto *placeholders = new QGridLayout(m_placeholders);
    placeholders->setContentsMargins(0, 0, 0, 0);
    placeholders->setSpacing(theme::kSpace3);
    // Three placeholders on a two-column grid: 0 and 1 fill the first row, 2 starts the second.
    for (int i = 0; i < 3; ++i) {
        auto *skeleton = new ui::Skeleton(64, m_placeholders);
        skeleton->setRadius(theme::kRadiusLarge);
        placeholders->addWidget(skeleton, i / 2, i % 2);
    }

    auto *ecuLayout = new QHBoxLayout(m_ecuLine);
    ecuLayout->setContentsMargins(0, 0, 0, 0);
    ecuLayout->setSpacing(theme::kSpace2);
    ecuLayout->addWidget(iconLabel(u"chip"_s, theme::kAccent, m_ecuLine));
    auto *ecuText = new ui::WrapLabel(m_ecuLine);
    ecuText->setTextFormat(Qt::PlainText);
    ecuText->setWordWrap(true);
    theme::applyTextStyle(ecuText, theme::TextStyle::Secondary);
    m_texts->text(ecuText, u"wiz.ecuPriced"_s);
    ecuLayout->addWidget(ecuText, 1);

    auto *groups = new QVBoxLayout(m_groups);
    groups->setContentsMargins(0, 0, 0, 0);
    groups->setSpacing(theme::kSpace4);

    m_layout->addWidget(m_placeholders);
    m_layout->addWidget(m_warning);
    m_layout->addWidget(m_ecuLine);
    m_layout->addWidget(m_groups);

    connect(&m_engine, &WizardEngine::changed, this, &FunctionsPanel::render);
    // Group titles and prices are set as finished strings and the signature does not cover the
    // language, so it is cleared to force a rebuild.
    connect(&m_i18n, &I18nProvider::languageChanged, this, [this] {
        m_signature.clear();
        render();
    });
    render();
}

FunctionTile *FunctionsPanel::tile(const OperationId &id) const
{
    return m_tiles.value(id);
}

// Flattens the groups in the order rebuild adds them, real-time before remote; rebuild takes the
// tab order from this.
QList<FunctionTile *> FunctionsPanel::tiles() const
{
    QList<FunctionTile *> all;
    for (const QList<FunctionTile *> &group : m_groupTiles)
        all.append(group);
    return all;
}

// isVisibleTo asks whether the box would show along with the panel, so the answer is right even
// before the panel itself is on screen.
QString FunctionsPanel::warning() const
{
    return m_warning->isVisibleTo(this) ? m_warning->text() : QString();
}

// Joins the parts with a control character, so that neighbouring fields such as "ab", "c" and "a",
// "bc" give different strings. The selection is left out: a change of the selection alone then
// keeps the tiles, including the one whose click is still being handled.
QString FunctionsPanel::signature() const
{
    // Everything a tile shows except its check mark.
    QStringList parts{m_engine.immediate() ? u"i"_s : u"q"_s,
                      walletKindCode(m_engine.operationKind())};
    const Offer &offer = m_engine.offer();
    for (const Operation &operation : offer.available) {
        parts << operation.id.text() << operation.name << operation.code
              << QString::number(operation.units) << offer.notes.value(operation.id)
              << QString::number(int(offer.modes.value(operation.id, WorkMode::Remote)));
    }
    return parts.join(QChar(0x1f));
}

void FunctionsPanel::render()
{
    const Offer &offer = m_engine.offer();
    const bool loading = offer.loading;
    ui::setShown(m_placeholders, loading);

    // Only a loaded but empty offer gets a warning, and ECU pricing is tested before the flow, so
    // it decides the text when both apply. The ECU line below needs a filled offer, so the two
    // never show together.
    QString warning;
    if (!loading && offer.available.isEmpty()) {
        if (offer.ecuPriced)
            warning = m_i18n.t(u"wiz.noEcuFunctions"_s);
        else if (m_engine.flow() == DraftFlow::Immo)
            warning =
                m_i18n.t(u"wiz.noImmoFunctions"_s, {{u"prefix"_s, m_engine.config().immoPrefix}});
        else
            warning = m_i18n.t(u"wiz.noFunctions"_s);
    }
    m_warning->setText(warning);
    ui::setShown(m_warning, !warning.isEmpty());
    ui::setShown(m_ecuLine, !loading && offer.ecuPriced && !offer.available.isEmpty());

    // While loading the signature is empty, and a loaded one starts with i or q, so the first
    // render after loading finds a difference and rebuilds.
    const QString next = loading ? QString() : signature();
    if (next != m_signature) {
        m_signature = next;
        rebuild();
    }
    // A click has already flipped the tile by itself, so this sets it to what the engine holds.
    // setChecked emits toggled but not clicked, so nothing returns to the engine; the blocker
    // silences toggled as well.
    for (auto it = m_tiles.cbegin(); it != m_tiles.cend(); ++it) {
        const bool checked = offer.selected.contains(it.key());
        if (it.value()->isChecked() != checked) {
            const QSignalBlocker block(it.value());
            it.value()->setChecked(checked);
        }
    }
    ui::setShown(m_groups, !loading && !offer.available.isEmpty());
}

void FunctionsPanel::rebuild()
{
    // Keep the keyboard where it was across the rebuild.
    QWidget *focused = focusWidget();
    // The id is kept rather than the pointer, because the tiles are deleted below.
    std::optional<OperationId> focusedId;
    for (auto it = m_tiles.cbegin(); it != m_tiles.cend(); ++it) {
        if (it.value() == focused)
            focusedId = it.key();
    }

    QLayout *groups = m_groups->layout();
    // takeAt passes the item to the caller, so it is deleted here along with the group widget,
    // which takes its header, grid and tiles with it. The pointers to them are cleared right
    // after.
    while (QLayoutItem *item = groups->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_tiles.clear();
    m_grids.clear();
    m_groupTiles.clear();
    // Zero matches neither column count, so arrange cannot return early and fills the new grids.
    m_columns = 0;

    const Offer &offer = m_engine.offer();
    QList<Operation> realtime;
    QList<Operation> remote;
    for (const Operation &operation : offer.available)
        (offer.modes.value(operation.id, WorkMode::Remote) == WorkMode::Realtime ? realtime
                                                                                 : remote)
            .append(operation);
    const bool headers = !realtime.isEmpty() && !remote.isEmpty();
    const bool priced = m_engine.immediate();
    const WalletKind kind = m_engine.operationKind();

    // Appends one grid and one tile list per group, so that both lists share an index in arrange;
    // an empty group adds to neither.
    const auto addGroup = [&](const QList<Operation> &operations, const QString &icon,
                              const QString &titleKey) {
        if (operations.isEmpty())
            return;
        auto *group = new QWidget(m_groups);
        auto *layout = new QVBoxLayout(group);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(theme::kSpace2);
        if (headers) {
            auto *header = new QWidget(group);
            auto *row = new QHBoxLayout(header);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(theme::kSpace2);
            row->addWidget(iconLabel(icon, theme::kAccent, header));
            auto *title = new ui::PlainLabel(m_i18n.t(titleKey), header);
            theme::applyTextStyle(title, theme::TextStyle::Heading);
            title->setFont(theme::font(theme::kFontBody, QFont::DemiBold));
            row->addWidget(title);
            auto *count = new ui::PlainLabel(QString::number(operations.size()), header);
            theme::applyTextStyle(count, theme::TextStyle::Muted);
            row->addWidget(count);
            row->addStretch(1);
            layout->addWidget(header);
        }
        auto *grid = new QGridLayout();
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(theme::kSpace3);
        layout->addLayout(grid);
        QList<FunctionTile *> tiles;
        for (const Operation &operation : operations) {
            auto *tile = new FunctionTile(group);
            tile->setContent(operation.name, operation.code, offer.notes.value(operation.id),
                             priced ? formatAmount(operation.units, kind, m_i18n.language())
                                    : QString());
            // The lambda needs its own copy of the id, as the operation lists end with rebuild.
            const OperationId id = operation.id;
            connect(tile, &QAbstractButton::clicked, this,
                    [this, id] { m_engine.toggleOperation(id); });
            m_tiles.insert(id, tile);
            tiles.append(tile);
        }
        m_grids.append(grid);
        m_groupTiles.append(tiles);
        m_groups->layout()->addWidget(group);
    };
    addGroup(realtime, u"zap"_s, u"wiz.onlineGroup"_s);
    addGroup(remote, u"globe"_s, u"wiz.remoteGroup"_s);
    arrange();

    // Tab order follows the reading order: group by group, row by row.
    QWidget *previous = nullptr;
    for (FunctionTile *tile : tiles()) {
        if (previous)
            setTabOrder(previous, tile);
        previous = tile;
    }
    // An operation that is no longer offered has no tile, and the focus is then left alone.
    if (focusedId) {
        if (FunctionTile *again = m_tiles.value(*focusedId))
            again->setFocus(Qt::OtherFocusReason);
    }
}

void FunctionsPanel::arrange()
{
    const int columns = width() >= kTwoColumnsFrom ? 2 : 1;
    if (columns == m_columns)
        return;
    m_columns = columns;
    for (int g = 0; g < m_grids.size(); ++g) {
        QGridLayout *grid = m_grids[g];
        for (FunctionTile *tile : m_groupTiles[g])
            grid->removeWidget(tile);
        // With two columns, tile 4 goes to row 4 / 2 = 2, column 4 % 2 = 0; with one, to row 4,
        // column 0.
        for (int i = 0; i < m_groupTiles[g].size(); ++i)
            grid->addWidget(m_groupTiles[g][i], i / columns, i % columns);
        // The grid remembers stretches, so column 1 is set back to 0 for a single column;
        // otherwise the empty column would still take a share of the width.
        for (int c = 0; c < 2; ++c)
            grid->setColumnStretch(c, c < columns ? 1 : 0);
    }
}

void FunctionsPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

} // namespace orv
