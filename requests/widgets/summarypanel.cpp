/*
 * Shows what a request holds so far (vehicle, functions, files, price, balance and what still
 * stands in the way) and offers sending or cancelling it. The constructor builds the widgets
 * around the data once; render then reads the engine and fills, shows or hides them. It runs once
 * at the end of construction, then on every change the engine reports and after every
 * retranslation. Vehicle lines and function rows are compared with what was last shown and left
 * alone when equal. Submitting leaves the panel as a signal, while cancelling and dismissing a
 * problem go straight to the engine.
 */
#include "requests/widgets/summarypanel.h"

#include "core/i18n/formatting.h"
#include "core/i18n/i18nprovider.h"
#include "requests/wizard/wizardengine.h"
#include "shell/ui/alertbox.h"
#include "shell/ui/button.h"
#include "shell/ui/livetexts.h"
#include "shell/ui/plainlabel.h"
#include "shell/ui/progressbar.h"
#include "shell/ui/shown.h"
#include "shell/ui/statusbadge.h"
#include "shell/ui/theme.h"
#include "shell/ui/wraplabel.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

// Stands for a blank vehicle value and for the total while there is no quote.
const QString kDash = u"—"_s;

// Empties a layout including nested ones, as the vehicle lines are rows within a column. Deleting
// a layout does not delete the widgets it arranged, so they are handled one by one.
void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // deleteLater acts only once control is back in the event loop; hidden now, the old
            // widget does not show beside its replacement, and shownTexts skips it.
            widget->hide();
            widget->deleteLater();
        }
        // For a nested layout the item is the layout itself, so it must be emptied before the
        // delete below destroys it.
        if (QLayout *inner = item->layout())
            clearLayout(inner);
        delete item;
    }
}

// The heading's text is handed to the LiveTexts by key, so render never sets it.
QLabel *sectionTitle(QWidget *parent, ui::LiveTexts *texts, const QString &key)
{
    auto *title = new ui::PlainLabel(parent);
    theme::applyTextStyle(title, theme::TextStyle::Eyebrow);
    texts->text(title, key);
    return title;
}

} // namespace

// A function of the summary: its name, the pack and mode badges, and the amount when priced.
class SummaryFunctionRow final : public QWidget {
public:
    SummaryFunctionRow(I18nProvider &i18n, QWidget *parent)
        : QWidget(parent)
        , m_i18n(i18n)
        , m_name(new ui::WrapLabel(this))
        , m_pack(new ui::StatusBadge(u"pack"_s, theme::Tone::Amber, this))
        , m_mode(new ui::StatusBadge({}, theme::Tone::Cyan, this))
        , m_amount(new ui::PlainLabel(this))
    {
        theme::applyTextStyle(m_name, theme::TextStyle::Body);
        m_amount->setTextFormat(Qt::PlainText);
        theme::applyTextStyle(m_amount, theme::TextStyle::Secondary);
        m_amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(theme::kSpace2);
        // Only the name stretches: it takes the spare width and wraps within it, while the badges
        // and the amount stay at the right.
        row->addWidget(m_name, 1);
        row->addWidget(m_pack);
        row->addWidget(m_mode);
        row->addWidget(m_amount);
    }

    // Rows are reused for other functions, so each call must settle every part: what is absent is
    // hidden, and a hidden badge or amount may keep its old text. This name hides QWidget::show()
    // within the class; the row's own visibility is set from outside through ui::setShown.
    void show(const QString &name, bool pack, std::optional<WorkMode> mode,
              const std::optional<QString> &amount)
    {
        if (m_name->text() != name)
            m_name->setText(name);
        ui::setShown(m_pack, pack);
        ui::setShown(m_mode, mode.has_value());
        if (mode) {
            // Any mode other than Realtime is shown as remote.
            const bool realtime = *mode == WorkMode::Realtime;
            m_mode->setText(m_i18n.t(realtime ? u"mode.realtime"_s : u"mode.remote"_s));
            m_mode->setTone(realtime ? theme::Tone::Cyan : theme::Tone::Violet);
        }
        ui::setShown(m_amount, amount.has_value());
        if (amount && m_amount->text() != *amount)
            m_amount->setText(*amount);
    }

private:
    I18nProvider &m_i18n;
    ui::WrapLabel *m_name;
    ui::StatusBadge *m_pack;
    ui::StatusBadge *m_mode;
    QLabel *m_amount;
};

// The engine and the translations are used by reference for as long as the panel lives, so both
// must outlive it. vehicleLines may be an empty function; render then shows no vehicle lines.
SummaryPanel::SummaryPanel(WizardEngine &engine, I18nProvider &i18n,
                           std::function<QList<SummaryLine>()> vehicleLines, QWidget *parent)
    : QFrame(parent)
    , m_engine(engine)
    , m_i18n(i18n)
    , m_vehicleLines(std::move(vehicleLines))
    , m_texts(new ui::LiveTexts(i18n, this))
{
    setObjectName(u"wizard-summary"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(theme::kSpace5, theme::kSpace5, theme::kSpace5, theme::kSpace5);
    column->setSpacing(theme::kSpace3);

    auto *title = new ui::PlainLabel(this);
    theme::applyTextStyle(title, theme::TextStyle::Heading);
    m_texts->text(title, u"wiz.summaryTitle"_s);
    column->addWidget(title);

    column->addWidget(sectionTitle(this, m_texts, u"wiz.vehicle"_s));
    m_vehicle = new QWidget(this);
    auto *vehicle = new QVBoxLayout(m_vehicle);
    vehicle->setContentsMargins(0, 0, 0, 0);
    vehicle->setSpacing(theme::kSpace1);
    column->addWidget(m_vehicle);

    column->addWidget(sectionTitle(this, m_texts, u"wiz.functions"_s));
    m_functions = new QWidget(this);
    auto *functions = new QVBoxLayout(m_functions);
    functions->setContentsMargins(0, 0, 0, 0);
    functions->setSpacing(theme::kSpace1);
    column->addWidget(m_functions);

    column->addWidget(sectionTitle(this, m_texts, u"wiz.files"_s));
    // Labels created with an empty text here get it from render, or from the LiveTexts where a key
    // follows.
    m_files = label(this, {}, int(theme::TextStyle::Secondary));
    column->addWidget(m_files);

    // The price box.
    m_priceBox = new QWidget(this);
    auto *box = new QVBoxLayout(m_priceBox);
    box->setContentsMargins(0, theme::kSpace2, 0, 0);
    box->setSpacing(theme::kSpace1);
    auto *totalRow = new QHBoxLayout();
    totalRow->setSpacing(theme::kSpace2);
    auto *totalLabel = label(m_priceBox, {}, int(theme::TextStyle::Secondary), false);
    m_texts->text(totalLabel, u"wiz.total"_s);
    totalRow->addWidget(totalLabel);
    totalRow->addStretch(1);
    m_normal = label(m_priceBox, {}, int(theme::TextStyle::Muted), false);
    // The price before the saving, struck through beside the total; render shows it only when
    // there is a saving.
    QFont struck = m_normal->font();
    struck.setStrikeOut(true);
    m_normal->setFont(struck);
    totalRow->addWidget(m_normal);
    m_total = label(m_priceBox, {}, int(theme::TextStyle::Display), false);
    // Set after label(), which has already applied a text style to the label.
    m_total->setFont(theme::font(theme::kFontTitle, QFont::Bold));
    m_total->setObjectName(u"wizard-total"_s);
    totalRow->addWidget(m_total);
    box->addLayout(totalRow);
    m_savings = label(m_priceBox, {}, int(theme::TextStyle::Caption));
    m_savings->setAlignment(Qt::AlignRight);
    theme::setTextColour(m_savings, theme::kSuccess);
    box->addWidget(m_savings);
    // Always in the layout and empty while no price is asked: showing and hiding it on every
    // tick would make the panel jump and lay the whole page out again twice.
    m_calculating = label(m_priceBox, {}, int(theme::TextStyle::Caption), false);
    m_calculating->setAlignment(Qt::AlignRight);
    // Reserves one line even while the text is empty, which is what keeps the panel from jumping.
    m_calculating->setMinimumHeight(m_calculating->fontMetrics().lineSpacing());
    box->addWidget(m_calculating);
    m_tier = label(m_priceBox, {}, int(theme::TextStyle::Caption));
    box->addWidget(m_tier);
    m_chargeNotice = label(m_priceBox, {}, int(theme::TextStyle::Caption));
    m_texts->text(m_chargeNotice, u"wiz.chargeNotice"_s);
    box->addWidget(m_chargeNotice);
    column->addWidget(m_priceBox);
    m_quoteNotice = label(this, {}, int(theme::TextStyle::Secondary));
    m_texts->text(m_quoteNotice, u"wiz.quoteNotice"_s);
    column->addWidget(m_quoteNotice);

    m_balance = label(this, {}, int(theme::TextStyle::Caption));
    column->addWidget(m_balance);
    m_lowBalance = label(this, {}, int(theme::TextStyle::Caption));
    theme::setTextColour(m_lowBalance, theme::kWarning);
    m_texts->text(m_lowBalance, u"wiz.lowBalance"_s);
    column->addWidget(m_lowBalance);

    m_requires = new ui::AlertBox(ui::AlertBox::Tone::Warning, {}, this);
    column->addWidget(m_requires);
    m_missing = label(this, {}, int(theme::TextStyle::Caption));
    column->addWidget(m_missing);
    m_problem = new ui::AlertBox(ui::AlertBox::Tone::Error, {}, this);
    m_problem->setClosable(true);
    // Closing has to clear the problem in the engine as well: render shows the box again for as
    // long as the engine still reports one.
    connect(m_problem, &ui::AlertBox::closed, this, [this] { m_engine.setProblem(std::nullopt); });
    column->addWidget(m_problem);

    m_status = label(this, {}, int(theme::TextStyle::Caption));
    column->addWidget(m_status);
    m_progress = new ui::ProgressBar(this);
    column->addWidget(m_progress);

    m_submit = new ui::Button({}, ui::Button::Variant::Primary, this);
    m_submit->setFullWidth(true);
    m_submit->setButtonSize(ui::Button::Size::Large);
    m_submit->setIconName(u"send"_s);
    // The panel does not start the submission itself; whoever listens to this signal does.
    connect(m_submit, &QAbstractButton::clicked, this, &SummaryPanel::submitRequested);
    column->addWidget(m_submit);
    m_cancel = new ui::Button({}, ui::Button::Variant::Secondary, this);
    m_cancel->setFullWidth(true);
    m_texts->text(m_cancel, u"wiz.cancelTransfer"_s);
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { m_engine.cancel(); });
    column->addWidget(m_cancel);
    column->addStretch(1);

    // Connected only after every widget exists, because render uses them without checking. The one
    // exception is the "nothing selected" line, which renderFunctions creates when it first needs
    // it.
    connect(&m_engine, &WizardEngine::changed, this, &SummaryPanel::render);
    connect(m_texts, &ui::LiveTexts::retranslated, this, &SummaryPanel::render);
    render();
}

// The style is a theme::TextStyle passed as an int and cast back here. Pass false for wrap where
// the text must stay on one line, such as an amount.
QLabel *SummaryPanel::label(QWidget *parent, const QString &text, int style, bool wrap)
{
    auto *shown = wrap ? new ui::WrapLabel(text, parent) : new ui::PlainLabel(text, parent);
    theme::applyTextStyle(shown, theme::TextStyle(style));
    return shown;
}

// Brings all widgets in line with the engine's present state. It does not depend on what changed,
// so it can be called at any time after construction. A hidden label may keep an outdated text,
// since each one is filled again in the same pass that shows it.
void SummaryPanel::render()
{
    const Language language = m_i18n.language();
    const bool immediate = m_engine.immediate();
    const WalletKind kind = m_engine.summaryKind();
    const std::optional<PriceQuote> quote = m_engine.shownQuote();
    const WizardPhase phase = m_engine.phase();

    // Vehicle lines.
    QList<SummaryLine> vehicle = m_vehicleLines ? m_vehicleLines() : QList<SummaryLine>();
    // The labels are shown as the callback returns them, so after a change of language the lines
    // are rebuilt only if the callback now returns other texts.
    if (vehicle != m_shownVehicle) {
        clearLayout(m_vehicle->layout());
        for (const SummaryLine &line : std::as_const(vehicle)) {
            auto *row = new QHBoxLayout();
            row->setSpacing(theme::kSpace2);
            row->addWidget(label(m_vehicle, line.label, int(theme::TextStyle::Muted), false));
            row->addStretch(1);
            // A value of nothing but spaces counts as blank and becomes the dash; any other is
            // shown untrimmed.
            QLabel *value = label(m_vehicle, line.value.trimmed().isEmpty() ? kDash : line.value,
                                  int(theme::TextStyle::Body), true);
            value->setAlignment(Qt::AlignRight);
            row->addWidget(value, 1);
            static_cast<QVBoxLayout *>(m_vehicle->layout())->addLayout(row);
        }
        // Moved only now, after the loop has read the lines; vehicle must not be used below this
        // point.
        m_shownVehicle = std::move(vehicle);
    }

    renderFunctions();

    QStringList names;
    for (const FileEntry &entry : m_engine.files())
        names << entry.file.name;
    m_files->setText(names.isEmpty() ? m_i18n.t(u"wiz.noneSelected"_s) : names.join(u", "_s));

    // Exactly one of the two shows: the price box for an immediate price, otherwise the notice
    // about a quote.
    ui::setShown(m_priceBox, immediate);
    ui::setShown(m_quoteNotice, !immediate);
    if (immediate) {
        m_total->setText(quote ? formatAmount(quote->price.units, kind, language) : kDash);
        // Without a quote, or with savingUnits at 0, both the struck price and the savings line
        // are hidden; at 500 both appear.
        const bool saving = quote && quote->price.savingUnits > 0;
        ui::setShown(m_normal, saving);
        ui::setShown(m_savings, saving);
        if (saving) {
            m_normal->setText(formatAmount(quote->price.normalUnits, kind, language));
            m_savings->setText(m_i18n.t(u"wiz.savings"_s) + u": "_s
                               + formatAmount(quote->price.savingUnits, kind, language));
        }
        const QString calculating =
            m_engine.priceFetching() ? m_i18n.t(u"wiz.priceLoading"_s) : QString();
        if (m_calculating->text() != calculating)
            m_calculating->setText(calculating);
        // No quote and a quote without a tier name both end up as an empty string, which hides the
        // line.
        const QString tier = quote ? quote->price.pricingTierName : QString();
        ui::setShown(m_tier, !tier.isEmpty());
        if (!tier.isEmpty())
            m_tier->setText(m_i18n.t(u"wiz.tier"_s, {{u"name"_s, tierLabel(tier, language)}}));
    }

    // The balance is formatted in the wallet kind of the account itself, not in the kind used for
    // the price above.
    const std::optional<Me> &me = m_engine.me();
    ui::setShown(m_balance, me.has_value());
    if (me)
        m_balance->setText(
            m_i18n.t(u"wiz.balanceAfter"_s,
                     {{u"amount"_s, formatAmount(me->balanceUnits, me->walletKind, language)}}));
    ui::setShown(m_lowBalance, immediate && m_engine.lowBalance());

    QStringList unreachable;
    // These are bare field names, so the prefix makes the translation key: "year" becomes
    // "field.year". The entries of missing() below are complete keys already.
    for (const QString &field : m_engine.unreachable())
        unreachable << m_i18n.t(u"field."_s + field);
    ui::setShown(m_requires, !unreachable.isEmpty());
    if (!unreachable.isEmpty())
        m_requires->setText(
            m_i18n.t(u"wiz.serverRequires"_s, {{u"fields"_s, unreachable.join(u", "_s)}}));

    QStringList missing;
    for (const QString &key : m_engine.missing())
        missing << m_i18n.t(key);
    // Hidden during a submission, when the status line and the progress bar are shown instead.
    const bool showMissing = !missing.isEmpty() && phase == WizardPhase::Idle;
    ui::setShown(m_missing, showMissing);
    if (showMissing)
        m_missing->setText(m_i18n.t(u"wiz.missing"_s, {{u"fields"_s, missing.join(u", "_s)}}));

    // Already a readable text, so it is shown without translation. An empty one hides the box and
    // also clears its old text.
    const QString problem = m_engine.problem();
    ui::setShown(m_problem, !problem.isEmpty());
    if (m_problem->text() != problem)
        m_problem->setText(problem);

    const bool running = phase != WizardPhase::Idle;
    ui::setShown(m_status, running);
    ui::setShown(m_progress, running);
    if (running) {
        // While uploading, the index goes into the text as the engine gives it: 2 with three files
        // reads as n = 2, total = 3. Every other running phase shows the "creating" text.
        m_status->setText(phase == WizardPhase::Uploading ? m_i18n.t(
                              u"wiz.uploading"_s, {{u"n"_s, m_engine.uploadIndex()},
                                                   {u"total"_s, m_engine.files().size()}})
                                                          : m_i18n.t(u"wiz.creating"_s));
        m_progress->setFraction(m_engine.submitProgress());
    }
    m_submit->setText(m_i18n.t(running ? u"wiz.submitting"_s : u"wiz.submit"_s));
    m_submit->setLoading(running);
    // Whether the button can be pressed is the engine's decision alone; the phase sets only its
    // text and its loading state.
    m_submit->setEnabled(m_engine.canSubmit());
    // Only an upload can be cancelled from here; once the next phase begins the button is gone.
    ui::setShown(m_cancel, phase == WizardPhase::Uploading);
}

// Builds the wanted rows as plain values first and touches the widgets only if these or the
// language differ from last time. The rows come from the quote's lines when it has any, otherwise
// from the selected operations of the offer.
void SummaryPanel::renderFunctions()
{
    const Offer &offer = m_engine.offer();
    const bool immediate = m_engine.immediate();
    const Language language = m_i18n.language();
    QList<FunctionRow> rows;
    const std::optional<PriceQuote> quote = m_engine.shownQuote();
    // Checked before the quote, so an empty selection lists nothing even if the engine still holds
    // a quote with lines.
    if (offer.selected.isEmpty()) {
        // No rows: the "nothing selected" line.
    } else if (quote && !quote->price.lines.isEmpty()) {
        // A quote's line may be a group, which takes one row with the pack badge and one amount.
        // Without an immediate price the amount stays unset and the row hides it.
        for (const PriceLine &line : quote->price.lines) {
            rows.append({line.name, line.isGroup, lineMode(line, offer.modes),
                         immediate ? std::optional(
                             formatAmount(line.units, quote->price.walletKind, language))
                                   : std::nullopt});
        }
    } else {
        const WalletKind kind = m_engine.operationKind();
        // Walking the available operations gives the rows the offer's order; a selected id that is
        // not available gets no row.
        for (const Operation &operation : offer.available) {
            if (!offer.selected.contains(operation.id))
                continue;
            // lineMode works on price lines, so the operation is wrapped in one that holds just
            // its id; both branches then find the mode in the same way.
            PriceLine single;
            single.operations = {operation.id};
            rows.append({operation.name, false, lineMode(single, offer.modes),
                         immediate ? std::optional(formatAmount(operation.units, kind, language))
                                   : std::nullopt});
        }
    }
    // The badges' and the empty line's texts follow the language.
    if (rows == m_shownFunctions && m_shownLanguage == language)
        return;
    m_shownFunctions = rows;
    m_shownLanguage = language;

    auto *layout = static_cast<QVBoxLayout *>(m_functions->layout());
    // Created on the first pass that gets here, before any row is added, so it stays at the top of
    // the layout.
    if (!m_noFunctions) {
        m_noFunctions = label(m_functions, {}, int(theme::TextStyle::Secondary));
        layout->addWidget(m_noFunctions);
    }
    m_noFunctions->setText(m_i18n.t(u"wiz.noneSelected"_s));
    ui::setShown(m_noFunctions, rows.isEmpty());
    // The pool of row widgets only grows. After five functions a selection of two fills the first
    // two rows and hides three; a later four reuses four of them and creates none.
    while (m_functionRows.size() < rows.size()) {
        auto *row = new SummaryFunctionRow(m_i18n, m_functions);
        layout->addWidget(row);
        m_functionRows.append(row);
    }
    for (qsizetype i = 0; i < m_functionRows.size(); ++i) {
        SummaryFunctionRow *row = m_functionRows[i];
        // Rows past the end keep their old content and are just hidden below.
        if (i < rows.size()) {
            const FunctionRow &shown = rows[i];
            row->show(shown.name, shown.pack, shown.mode, shown.amount);
        }
        ui::setShown(row, i < rows.size());
    }
}

// The texts a user could read in the labels and alert boxes, without those on the buttons.
// Visibility is asked relative to the panel, so the result is right even while the panel itself is
// not on screen.
QStringList SummaryPanel::shownTexts() const
{
    QStringList texts;
    for (QLabel *shown : findChildren<QLabel *>()) {
        if (shown->isVisibleTo(this) && !shown->text().isEmpty())
            texts << shown->text();
    }
    for (ui::AlertBox *alert : findChildren<ui::AlertBox *>()) {
        if (alert->isVisibleTo(this))
            texts << alert->text();
    }
    return texts;
}

void SummaryPanel::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // A pen 1 wide is centred on its path, so the half-pixel inset makes the straight edges cover
    // whole pixels: a panel 300 wide gets its outline from 0.5 to 299.5. The fill comes first so
    // that it does not cover the border.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), theme::kRadiusXLarge,
                        theme::kRadiusXLarge);
    painter.fillPath(path, theme::colour(theme::kSurfaceRaised));
    painter.setPen(QPen(theme::colour(theme::kBorder), 1));
    painter.drawPath(path);
    QFrame::paintEvent(event);
}

} // namespace orv
