/*
 * Lays out a request wizard as a column of steps with a summary beside or below it, and keeps both
 * in step with the engine. The constructor builds the upper parts, while the details and files
 * steps follow after the first show or as soon as an accessor asks for them. User input goes to
 * the engine, whose changed signal leads back to render. arrange decides which column holds the
 * summary, and followScroll places it by hand while it sits in the side column.
 */
#include "requests/widgets/wizardpage.h"

#include "core/async/detached.h"
#include "core/i18n/formatting.h"
#include "core/i18n/i18nprovider.h"
#include "requests/widgets/detailsstep.h"
#include "requests/widgets/filedroparea.h"
#include "requests/widgets/filesstep.h"
#include "requests/widgets/functionspanel.h"
#include "requests/widgets/stepcard.h"
#include "requests/widgets/stepindicatorview.h"
#include "requests/wizard/fileentries.h"
#include "requests/wizard/wizardengine.h"
#include "shell/feedback/feedbackprovider.h"
#include "shell/shellcontext.h"
#include "shell/ui/button.h"
#include "shell/ui/livetexts.h"
#include "shell/ui/pageheader.h"
#include "shell/ui/shown.h"
#include "shell/ui/theme.h"
#include "shell/ui/wraplabel.h"

#include <QtCore/QTimer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

constexpr int kSideWidth = 360;
constexpr int kStickyMargin = 16;

} // namespace

WizardPage::WizardPage(ShellContext &context, WizardEngine &engine, WizardPageSettings settings,
                       QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_engine(engine)
    , m_settings(std::move(settings))
    , m_texts(new ui::LiveTexts(context.i18n, this))
    , m_header(new ui::PageHeader({}, {}, this))
    , m_clear(new ui::Button({}, ui::Button::Variant::Ghost, this))
    , m_indicator(new StepIndicatorView(this))
    , m_columns(new QHBoxLayout())
    , m_main(new QWidget(this))
    , m_mainLayout(new QVBoxLayout(m_main))
    , m_side(new QWidget(this))
{
    setObjectName(u"wizard-page"_s);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(theme::kSpace5);

    I18nProvider &i18n = context.i18n;
    // The bound functions read the keys from m_settings when they run, so a language change needs
    // no new binding.
    m_texts->bind(m_header, u"eyebrow"_s,
                  [this] { m_header->setEyebrow(m_context.i18n.t(m_settings.eyebrowKey)); });
    m_texts->bind(m_header, u"title"_s,
                  [this] { m_header->setTitle(m_context.i18n.t(m_settings.titleKey)); });
    m_texts->bind(m_header, u"subtitle"_s,
                  [this] { m_header->setSubtitle(m_context.i18n.t(m_settings.subtitleKey)); });
    m_clear->setIconName(u"trash"_s);
    m_texts->text(m_clear, u"wiz.reset"_s);
    connect(m_clear, &QAbstractButton::clicked, this, &WizardPage::confirmReset);
    m_header->addAction(m_clear);
    page->addWidget(m_header);
    if (m_settings.intro) {
        // Intro and vehicle step are optional; when given, they become children of the page and
        // are destroyed with it.
        m_settings.intro->setParent(this);
        page->addWidget(m_settings.intro);
    }
    page->addWidget(m_indicator);

    // The main column: the four steps and the date line.
    m_mainLayout->setContentsMargins(0, 0, 0, 0);
    m_mainLayout->setSpacing(theme::kSpace5);
    if (m_settings.vehicleStep) {
        m_settings.vehicleStep->setParent(m_main);
        m_mainLayout->addWidget(m_settings.vehicleStep);
    }
    m_functionsCard = new StepCard(2, m_main);
    m_functions = new FunctionsPanel(engine, i18n, m_functionsCard->content());
    m_functionsCard->contentLayout()->addWidget(m_functions);
    m_mainLayout->addWidget(m_functionsCard);
    m_footer = new ui::WrapLabel(m_main);
    m_footer->setTextFormat(Qt::PlainText);
    m_footer->setWordWrap(true);
    theme::applyTextStyle(m_footer, theme::TextStyle::Caption);
    m_mainLayout->addWidget(m_footer);
    m_mainLayout->addStretch(1);

    // The side column holds the summary at a position of its own, so it can stay in view.
    m_summary = new SummaryPanel(engine, i18n, m_settings.summary, m_side);
    connect(m_summary, &SummaryPanel::submitRequested, this,
            [this] { runDetached(m_engine.submit(), this, {}); });
    m_side->setFixedWidth(kSideWidth);
    // The panel's height changes with its content; the side column follows every new layout.
    m_summary->installEventFilter(this);
    m_main->installEventFilter(this);

    m_columns->setSpacing(theme::kSpace5);
    m_columns->addWidget(m_main, 1);
    m_columns->addWidget(m_side, 0);
    page->addLayout(m_columns, 1);

    connect(&m_engine, &WizardEngine::changed, this, &WizardPage::render);
    connect(m_texts, &ui::LiveTexts::retranslated, this, &WizardPage::render);
    render();
}

WizardPage::~WizardPage() = default;

// For changes in what the settings' callbacks read, which the engine does not signal. render alone
// leaves the summary as it is, so it is redrawn here too.
void WizardPage::refresh()
{
    render();
    m_summary->render();
}

void WizardPage::render()
{
    I18nProvider &i18n = m_context.i18n;
    const bool idle = m_engine.phase() == WizardPhase::Idle;
    m_clear->setEnabled(idle);
    if (m_settings.steps)
        m_indicator->setSteps(m_settings.steps());

    m_functionsCard->setTitle(i18n.t(u"wiz.functionsTitle"_s));
    m_functionsCard->setSubtitle(
        i18n.t(m_engine.immediate() ? u"wiz.functionsHint"_s : u"wiz.functionsQuoteHint"_s));
    m_functionsCard->setLocked(!m_engine.vehicleComplete(), i18n.t(u"wiz.functionsLocked"_s));

    renderLowerSteps();

    // The date is formatted only when it or the language changed: this runs on every tick.
    const QString generated = m_settings.generated ? m_settings.generated() : QString();
    // Without a date the key is still a bar and the language code, so it differs from an empty
    // string and the first render gets to hide the empty line.
    const QString footerKey = generated + u'|' + languageCode(i18n.language());
    if (footerKey != m_footerKey) {
        m_footerKey = footerKey;
        m_footer->setText(footerText());
        ui::setShown(m_footer, !m_footer->text().isEmpty());
    }
    // The summary follows the steps' height through the event filter once they are laid out.
}

void WizardPage::renderLowerSteps()
{
    // Until the lower steps exist there is nothing to update; buildLowerSteps calls this again
    // once both are in place.
    if (!m_details)
        return;
    // An edit made in the step comes back here through the engine. Writing the fields only when
    // they differ keeps that round trip from resetting what the user is typing.
    if (m_details->details() != m_engine.draft().details)
        m_details->setDetails(m_engine.draft().details);
    const QStringList required = m_engine.required();
    m_details->setRequired(QSet<QString>(required.cbegin(), required.cend()));
    // Without a catalog the step gets an empty item list.
    m_details->setItems(m_engine.catalog() ? m_engine.catalog()->items : QList<CatalogItem>());

    m_files->dropArea()->setEntries(m_engine.files());
    m_files->dropArea()->setDisabled(m_engine.phase() != WizardPhase::Idle);
}

// Can be reached from the timer and from both accessors, in either order. m_details marks the pair
// as built, so a later call does nothing.
void WizardPage::buildLowerSteps()
{
    if (m_details)
        return;
    // Right after the functions step, so they stay above the summary on narrow windows.
    const int at = m_mainLayout->indexOf(m_functionsCard) + 1;
    m_details = new DetailsStep(m_context, m_engine.flow(), m_main);
    connect(m_details, &DetailsStep::detailsEdited, this,
            [this](const QJsonObject &fields) { m_engine.setDetails(fields); });
    m_mainLayout->insertWidget(at, m_details);
    m_files = new FilesStep(m_context, m_main);
    connect(m_files->dropArea(), &FileDropArea::filesChosen, this, &WizardPage::addFiles);
    connect(m_files->dropArea(), &FileDropArea::removeRequested, this,
            [this](const QString &key) { m_engine.removeFile(key); });
    m_mainLayout->insertWidget(at + 1, m_files);
    renderLowerSteps();
}

// Builds the steps on demand, so a caller need not wait for the page to be shown.
DetailsStep *WizardPage::details()
{
    buildLowerSteps();
    return m_details;
}

FilesStep *WizardPage::files()
{
    buildLowerSteps();
    return m_files;
}

QString WizardPage::footerText() const
{
    const QString generated = m_settings.generated ? m_settings.generated() : QString();
    if (generated.isEmpty())
        return {};
    I18nProvider &i18n = m_context.i18n;
    return i18n.t(m_settings.generatedLabelKey,
                  {{u"date"_s, formatDate(generated, i18n.language())}})
           + u" · "_s + i18n.t(u"wiz.draftSaved"_s);
}

void WizardPage::confirmReset()
{
    // Checked here and again after the answer: the dialog does not block, so a submission may have
    // started while it was open, and a reset must not hit a running one.
    if (m_engine.phase() != WizardPhase::Idle)
        return;
    I18nProvider &i18n = m_context.i18n;
    ConfirmRequest request;
    request.title = i18n.t(u"wiz.reset"_s);
    request.message = i18n.t(u"wiz.resetConfirm"_s);
    request.confirm = i18n.t(u"wiz.reset"_s);
    request.danger = true;
    runDetached(m_context.feedback.confirm(std::move(request)), this, [this](bool confirmed) {
        if (confirmed && m_engine.phase() == WizardPhase::Idle)
            m_engine.reset();
    });
}

void WizardPage::addFiles(const QList<LocalFile> &files)
{
    // The engine returns the files it refused, and just those are reported to the user.
    const QList<RejectedFile> rejected = m_engine.addFiles(files);
    if (!rejected.isEmpty())
        reportRejectedFiles(m_context.feedback, m_context.i18n, rejected);
}

void WizardPage::arrange()
{
    // The indicator has a width limit of its own, so it is updated before the early return that
    // skips an unchanged column mode.
    const bool two = width() >= kTwoColumnsFrom;
    m_indicator->setNarrow(width() < theme::kWidthMedium);
    // m_arranged lets the first call through even when the mode equals the initial m_twoColumns.
    if (m_arranged && two == m_twoColumns)
        return;
    m_arranged = true;
    m_twoColumns = two;
    if (two) {
        // Reparenting hides the panel and lays it out again when shown: only when it moves.
        if (m_summary->parentWidget() != m_side) {
            m_mainLayout->removeWidget(m_summary);
            m_summary->setParent(m_side);
        }
        ui::setShown(m_side, true);
    } else {
        // The footer and the stretch are the last two items of the main layout. With vehicle,
        // functions, details, files, footer and stretch the count is 6, so the summary goes in at
        // 4. If the lower steps are built later, they are inserted after the functions card and
        // push the summary down.
        m_summary->setParent(m_main);
        // Under the steps, before the date line and the stretch.
        m_mainLayout->insertWidget(m_mainLayout->count() - 2, m_summary);
        m_side->hide();
    }
    // Changing the parent hid the panel, so it has to be shown again.
    ui::setShown(m_summary, true);
    followScroll();
}

void WizardPage::followScroll()
{
    // In one column the main layout places the summary, and setting its geometry here would fight
    // with it.
    if (!m_twoColumns || m_summary->parentWidget() != m_side)
        return;
    QLayout *layout = m_summary->layout();
    // Wrapped texts make the height depend on the width, so it is asked for at the fixed column
    // width.
    const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(kSideWidth)
                                                   : layout->totalSizeHint().height();
    // Keeps the row at least as tall as the panel when the steps are shorter than the summary.
    m_side->setMinimumHeight(height);
    int offset = 0;
    if (m_scroll) {
        // Keep the panel in view while the steps scroll past, never below the column's end.
        const int top = m_side->mapTo(m_scroll->viewport(), QPoint(0, 0)).y();
        // top turns negative as the page scrolls down. With top at -200 the offset is 216; with a
        // main column of 1000 and a panel of 700 it stops at 300. The inner max keeps the upper
        // bound from falling below zero, which std::clamp does not allow.
        offset = std::clamp(kStickyMargin - top, 0, std::max(0, m_main->height() - height));
    }
    m_summary->setGeometry(0, offset, kSideWidth, height);
}

bool WizardPage::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees an event before the watched widget handles it, so the call is queued to
    // measure the panel after its layout has caught up. The event itself is passed on.
    if ((watched == m_summary && event->type() == QEvent::LayoutRequest)
        || (watched == m_main && event->type() == QEvent::Resize))
        QMetaObject::invokeMethod(this, &WizardPage::followScroll, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

void WizardPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
    // arrange returns early while the column mode stays the same, yet the new size can still
    // change the panel's place.
    followScroll();
}

void WizardPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Posted events (the first paint among them) are handled before a zero timer fires.
    if (!m_details)
        QTimer::singleShot(0, this, &WizardPage::buildLowerSteps);
    // The scroll area is looked up on show because the page may be put inside one after
    // construction. The nearest one is kept, so the signal is connected once; without one the
    // panel stays at the top of its column.
    if (!m_scroll) {
        for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
            if (auto *scroll = qobject_cast<QScrollArea *>(up)) {
                m_scroll = scroll;
                connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
                        &WizardPage::followScroll);
                break;
            }
        }
    }
    arrange();
    followScroll();
}

} // namespace orv
