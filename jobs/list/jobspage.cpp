/*
 * Builds the jobs screen out of a filter card and a list card and keeps both in step with a
 * JobListModel, which holds the filter, the form texts and the rows. Input goes one way: edits,
 * clicks and activated rows call the model's setters and actions. Results come back the other way:
 * `changed` leads to render and `formChanged` to renderForm, and both read everything afresh from
 * the model's getters. The window width picks the table or the list form, and fitRows then gives
 * the views the height of their rows. The model has to exist before the cards are built and has to
 * outlive the two views.
 */
#include "jobs/list/jobspage.h"

#include "core/i18n/i18nprovider.h"
#include "jobs/jobsapi.h"
#include "jobs/list/datefield.h"
#include "jobs/list/joblistmodel.h"
#include "shell/navigation.h"
#include "shell/shellcontext.h"
#include "shell/ui/alertbox.h"
#include "shell/ui/button.h"
#include "shell/ui/card.h"
#include "shell/ui/emptystate.h"
#include "shell/ui/field.h"
#include "shell/ui/listdelegate.h"
#include "shell/ui/listmodel.h"
#include "shell/ui/listtable.h"
#include "shell/ui/listview.h"
#include "shell/ui/livetexts.h"
#include "shell/ui/pageheader.h"
#include "shell/ui/theme.h"
#include "shell/ui/toggle.h"

#include <QtGui/QFontDatabase>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollBar>

using namespace Qt::StringLiterals;

namespace orv::jobs {

namespace {

// The plate as workshops read it: capitals in a fixed-width face (the text itself stays as
// typed).
QFont plateFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(theme::kFontBody);
    font.setCapitalization(QFont::AllUppercase);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return font;
}

// Shared by the plate and both date inputs, so that they stand equally tall when they sit side by
// side.
constexpr int kInputHeight = 40;

// Paints the dot at twice its size for sharp edges on dense screens: the pixmap is 16 by 16 device
// pixels, and with a ratio of 2 it covers 8 by 8 logical ones. The painter works in logical units,
// so an ellipse of 8 by 8 fills it.
QLabel *unreadDot(QWidget *parent)
{
    auto *dot = new QLabel(parent);
    constexpr int kDot = 8;
    QPixmap pixmap(kDot * 2, kDot * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is handed to the label; a pixmap
        // should not be copied or shared while it is still being painted on.
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::colour(theme::kAccent));
        painter.drawEllipse(QRectF(0, 0, kDot, kDot));
    }
    dot->setPixmap(pixmap);
    dot->setFixedSize(kDot, kDot);
    return dot;
}

} // namespace

// The order matters here: the model comes first because the cards connect to it, then the widgets,
// then the tab order, and last the model's signals, whose slots touch widgets from both cards.
JobsPage::JobsPage(ScreenContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_texts(new ui::LiveTexts(context.i18n, this))
{
    setObjectName(u"jobs-page"_s);
    ApiClient *api = &context.api;
    // The lambda is an ordinary function that passes on the task from listJobs, not a coroutine
    // itself, so its capture need not live until the answer arrives. It captures the client's
    // address and not the page.
    m_model = std::make_unique<JobListModel>(
        context.cache, context.navigation, context.live, context.i18n,
        [api](QString plate, QString from, QString to, int skip) -> QCoro::Task<QJsonValue> {
            return jobsapi::listJobs(*api, std::move(plate), std::move(from), std::move(to), skip,
                                     JobListModel::kPageSize);
        });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::kSpace5);

    m_header = new ui::PageHeader({}, {}, this);
    m_texts->bind(m_header, u"texts"_s, [this] {
        m_header->setTitle(m_context.i18n.t(u"jobs.title"_s));
        m_header->setSubtitle(m_context.i18n.t(u"jobs.subtitle"_s));
    });
    m_refresh = new ui::Button({}, ui::Button::Variant::Secondary);
    m_refresh->setObjectName(u"jobs-refresh"_s);
    m_refresh->setIconName(u"refresh"_s);
    m_texts->text(m_refresh, u"common.refresh"_s);
    connect(m_refresh, &QPushButton::clicked, m_model.get(), &JobListModel::refresh);
    m_new = new ui::Button({}, ui::Button::Variant::Primary);
    m_new->setObjectName(u"jobs-new"_s);
    m_new->setIconName(u"plus"_s);
    m_texts->text(m_new, u"jobs.new"_s);
    connect(m_new, &QPushButton::clicked, this, [this] { m_context.navigation.go(u"/tuning"_s); });
    m_header->addAction(m_refresh);
    m_header->addAction(m_new);
    column->addWidget(m_header);

    column->addWidget(buildFilterCard());
    column->addWidget(buildListCard());
    column->addStretch(1);

    // Each call puts its second widget right after its first, so the pairs form one chain and must
    // stay in this sequence. Qt links only widgets of the same window, which is why this waits
    // until the header and both cards are in place. Hidden widgets, such as the view not in use,
    // are skipped when tabbing.
    setTabOrder(m_refresh, m_new);
    setTabOrder(m_new, m_plate);
    setTabOrder(m_plate, m_from);
    setTabOrder(m_from, m_to);
    setTabOrder(m_to, m_search);
    setTabOrder(m_search, m_showAll);
    setTabOrder(m_showAll, m_openOnly);
    setTabOrder(m_openOnly, m_table);
    setTabOrder(m_table, m_list);
    setTabOrder(m_list, m_loadMore);

    connect(m_model.get(), &JobListModel::changed, this, &JobsPage::render);
    connect(m_model.get(), &JobListModel::formChanged, this, &JobsPage::renderForm);
    // Whatever the model signalled before the connections above went unheard, so the first state
    // is fetched by hand. applyWidth goes before render because it chooses the form that render
    // shows.
    renderForm();
    applyWidth();
    render();
}

// Members are destroyed before ~QWidget deletes the child widgets, so without these deletes the
// model, and the two list models it owns, would be gone while the views still pointed at them. A
// deleted child also leaves its parent's list, so it is not deleted a second time.
JobsPage::~JobsPage()
{
    // The views go before the models they show.
    delete m_table;
    delete m_list;
}

// Creates the inputs, the warning, the open switch and the count, and returns the card for the
// constructor to place. Texts and visibility that depend on the model are left to renderForm and
// render.
QWidget *JobsPage::buildFilterCard()
{
    auto *card = new ui::Card(this);
    card->setObjectName(u"jobs-filter"_s);
    auto *box = new QVBoxLayout(card);
    box->setContentsMargins(ui::Card::kPadding, ui::Card::kPadding, ui::Card::kPadding,
                            ui::Card::kPadding);
    box->setSpacing(theme::kSpace4);

    m_plate = new QLineEdit;
    m_plate->setObjectName(u"jobs-plate"_s);
    // QLineEdit cuts text beyond this length, whether it is typed, pasted or set by code.
    m_plate->setMaxLength(JobListModel::kMaxPlateLength);
    m_plate->setFont(plateFont());
    m_plate->setMinimumHeight(kInputHeight);
    m_plateField = new ui::Field({}, m_plate, card);
    m_texts->bind(m_plateField, u"label"_s,
                  [this] { m_plateField->setLabel(m_context.i18n.t(u"jobs.searchPlate"_s)); });

    m_from = new DateField;
    m_from->setObjectName(u"jobs-from"_s);
    m_from->setMinimumHeight(kInputHeight);
    m_fromField = new ui::Field({}, m_from, card);
    m_texts->bind(m_fromField, u"label"_s,
                  [this] { m_fromField->setLabel(m_context.i18n.t(u"jobs.from"_s)); });
    m_to = new DateField;
    m_to->setObjectName(u"jobs-to"_s);
    m_to->setMinimumHeight(kInputHeight);
    m_toField = new ui::Field({}, m_to, card);
    m_texts->bind(m_toField, u"label"_s,
                  [this] { m_toField->setLabel(m_context.i18n.t(u"jobs.to"_s)); });

    m_search = new ui::Button({}, ui::Button::Variant::Primary, card);
    m_search->setObjectName(u"jobs-search"_s);
    m_search->setIconName(u"search"_s);
    m_texts->text(m_search, u"common.search"_s);
    m_showAll = new ui::Button({}, ui::Button::Variant::Ghost, card);
    m_showAll->setObjectName(u"jobs-show-all"_s);
    m_texts->text(m_showAll, u"jobs.showAll"_s);

    // One row on wide windows; stacked on narrow ones (applyWidth turns it).
    m_filterRow = new QBoxLayout(QBoxLayout::LeftToRight);
    m_filterRow->setSpacing(theme::kSpace4);
    // The plate gets twice the share of a date: if 800 pixels are left for the three fields, they
    // take 400, 200 and 200, as far as their minimum sizes allow.
    m_filterRow->addWidget(m_plateField, 2);
    m_filterRow->addWidget(m_fromField, 1);
    m_filterRow->addWidget(m_toField, 1);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(theme::kSpace2);
    buttons->addWidget(m_search);
    buttons->addWidget(m_showAll);
    buttons->addStretch(1);
    // The buttons line up with the inputs, not with the labels above them.
    auto *buttonColumn = new QVBoxLayout;
    buttonColumn->addStretch(1);
    buttonColumn->addLayout(buttons);
    buttonColumn->addSpacing(theme::kSpace5);
    m_filterRow->addLayout(buttonColumn);
    box->addLayout(m_filterRow);

    // Starts without text and is not bound to m_texts, because the model supplies the message
    // already translated; renderForm sets both the text and the visibility.
    m_warning = new ui::AlertBox(ui::AlertBox::Tone::Warning, {}, card);
    m_warning->setObjectName(u"jobs-date-order"_s);
    box->addWidget(m_warning);

    auto *switchRow = new QHBoxLayout;
    switchRow->setSpacing(theme::kSpace4);
    m_openOnly = new ui::Toggle({}, {}, card);
    m_openOnly->setObjectName(u"jobs-open-only"_s);
    m_texts->bind(m_openOnly, u"label"_s, [this] {
        m_openOnly->setLabel(m_context.i18n.t(u"jobs.openOnly"_s));
        // One line: the label is short, and the switch measures it a little
        // narrower than it paints.
        m_openOnly->setMinimumWidth(m_openOnly->sizeHint().width() + theme::kSpace2);
    });
    switchRow->addWidget(m_openOnly, 0);
    switchRow->addStretch(1);
    m_countRow = new QWidget(card);
    auto *countBox = new QHBoxLayout(m_countRow);
    countBox->setContentsMargins(0, 0, 0, 0);
    countBox->setSpacing(theme::kSpace2);
    m_countDot = unreadDot(m_countRow);
    m_count = new QLabel(m_countRow);
    m_count->setObjectName(u"jobs-count"_s);
    // Without this QLabel would guess the format and might read the text as markup.
    m_count->setTextFormat(Qt::PlainText);
    theme::applyTextStyle(m_count, theme::TextStyle::Muted);
    countBox->addWidget(m_countDot);
    countBox->addWidget(m_count);
    switchRow->addWidget(m_countRow);
    box->addLayout(switchRow);

    // textEdited fires only for the user's own edits, so the setText in renderForm does not come
    // back to the model. The date fields use textChanged, which also reports text set by code;
    // that echo carries the value the field has just taken from the model.
    connect(m_plate, &QLineEdit::textEdited, m_model.get(), &JobListModel::setPlateText);
    connect(m_from, &QLineEdit::textChanged, m_model.get(), &JobListModel::setFromText);
    connect(m_to, &QLineEdit::textChanged, m_model.get(), &JobListModel::setToText);
    // The casts give the list one element type, as the plate is a plain QLineEdit and the other
    // two are DateField. Enter in any of the three submits the form like the search button; the
    // bool that search returns is dropped, because the warning reaches the page through the model.
    for (QLineEdit *edit : {static_cast<QLineEdit *>(m_plate), static_cast<QLineEdit *>(m_from),
                            static_cast<QLineEdit *>(m_to)})
        connect(edit, &QLineEdit::returnPressed, m_model.get(), &JobListModel::search);
    connect(m_search, &QPushButton::clicked, m_model.get(), &JobListModel::search);
    connect(m_showAll, &QPushButton::clicked, m_model.get(), &JobListModel::showAll);
    // toggled also fires when code changes the switch, which is why render blocks its signals
    // while setting it.
    connect(m_openOnly, &QAbstractButton::toggled, m_model.get(), &JobListModel::setOpenOnly);
    return card;
}

// Stacks the error, the table, the list, the empty state and the button for older jobs in one
// card. All of them exist from the start; render decides which are visible, so changing form
// creates no widgets.
QWidget *JobsPage::buildListCard()
{
    auto *card = new ui::Card(this);
    card->setObjectName(u"jobs-list-card"_s);
    auto *box = new QVBoxLayout(card);
    box->setContentsMargins(theme::kSpace2, theme::kSpace2, theme::kSpace2, theme::kSpace4);
    box->setSpacing(theme::kSpace3);

    m_error = new ui::AlertBox(ui::AlertBox::Tone::Error, {}, card);
    m_error->setObjectName(u"jobs-error"_s);
    m_texts->bind(m_error, u"text"_s,
                  [this] { m_error->setText(m_context.i18n.t(u"common.error"_s)); });
    box->addWidget(m_error);

    const auto open = [this](const QString &id) { m_model->open(id); };
    m_table = new ui::ListTable(card);
    m_table->setObjectName(u"jobs-table"_s);
    m_table->setModel(m_model->tableModel());
    // fitRows makes the views as tall as their content, so a scroll bar of their own would have
    // nothing to scroll.
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(m_table, &ui::ListTable::rowActivated, this, open);
    box->addWidget(m_table);

    m_list = new ui::ListView(card);
    m_list->setObjectName(u"jobs-list"_s);
    m_list->setModel(m_model->listModel());
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(m_list, &ui::ListView::rowActivated, this, open);
    box->addWidget(m_list);
    // One binding names two widgets, so it hangs on the page and not on either view, and it comes
    // after both have been created because the callback uses them.
    m_texts->bind(this, u"list-names"_s, [this] {
        m_table->setAccessibleName(m_context.i18n.t(u"jobs.title"_s));
        m_list->setAccessibleName(m_context.i18n.t(u"jobs.title"_s));
    });

    m_empty = new ui::EmptyState({}, {}, u"inbox"_s, card);
    m_empty->setObjectName(u"jobs-empty"_s);
    auto *newRequest = new ui::Button({}, ui::Button::Variant::Primary);
    newRequest->setObjectName(u"jobs-empty-new"_s);
    newRequest->setIconName(u"plus"_s);
    m_texts->text(newRequest, u"jobs.new"_s);
    connect(newRequest, &QPushButton::clicked, this,
            [this] { m_context.navigation.go(u"/immo"_s); });
    m_empty->setAction(newRequest);
    m_texts->bind(m_empty, u"title"_s,
                  [this] { m_empty->setTitle(m_context.i18n.t(u"jobs.empty"_s)); });
    box->addWidget(m_empty);

    m_loadMore = new ui::Button({}, ui::Button::Variant::Secondary, card);
    m_loadMore->setObjectName(u"jobs-load-more"_s);
    m_texts->text(m_loadMore, u"jobs.loadMore"_s);
    connect(m_loadMore, &QPushButton::clicked, m_model.get(), &JobListModel::loadMore);
    auto *moreRow = new QHBoxLayout;
    moreRow->addStretch(1);
    moreRow->addWidget(m_loadMore);
    moreRow->addStretch(1);
    box->addLayout(moreRow);
    return card;
}

// Writes a field only when its text differs, because setText moves the cursor to the end and drops
// the selection and undo history. When someone types B into the middle of A1 and the model already
// holds AB1, the field is left alone and the cursor stays behind the B.
void JobsPage::renderForm()
{
    if (m_plate->text() != m_model->plateText())
        m_plate->setText(m_model->plateText());
    if (m_from->text() != m_model->fromText())
        m_from->setText(m_model->fromText());
    if (m_to->text() != m_model->toText())
        m_to->setText(m_model->toText());
    m_warning->setText(m_model->warning());
    m_warning->setVisible(m_model->hasWarning());
}

// Derives the whole state from the getters and keeps nothing between calls, so it can run after
// any change and as often as needed.
void JobsPage::render()
{
    const JobListModel &model = *m_model;
    const bool busy = model.isFetching();
    if (m_refresh->isLoading() != busy)
        m_refresh->setLoading(busy);

    const JobListFilter &filter = model.filter();
    m_showAll->setVisible(filter.isSet());
    if (m_openOnly->isChecked() != filter.open) {
        // The value comes from the filter, so it must not travel back: without the blocker
        // setChecked would emit toggled and run setOpenOnly as if the user had flipped the switch.
        // The blocker ends with this block, so later clicks are heard again.
        const QSignalBlocker quiet(m_openOnly);
        m_openOnly->setChecked(filter.open);
    }
    m_countRow->setVisible(filter.isSet());
    m_countDot->setVisible(filter.unread);
    m_count->setText(model.countText());

    m_error->setVisible(model.hasError());
    // The empty state takes the place of both views; otherwise exactly one is shown. With the List
    // form and rows present, the table gets false and the list gets true.
    const bool empty = model.isEmpty();
    m_empty->setVisible(empty);
    const bool table = model.form() == JobListModel::Form::Table;
    m_table->setVisible(table && !empty);
    m_list->setVisible(!table && !empty);
    m_loadMore->setVisible(model.hasMore() && !model.isLoadingFirstPage());
    if (m_loadMore->isLoading() != model.isLoadingMore())
        m_loadMore->setLoading(model.isLoadingMore());
    // Comes last because the header's visibility, which the height depends on, follows from
    // whether the table was shown just above.
    fitRows();
}

// Relies on all rows of a view having the same height. With a header of 40, a frame of 1 and 4
// rows of 50, the table becomes 40 + 2 + 200 = 242 pixels tall. The rows are counted in the models
// the views show and not in rows(), so the height fits whatever is displayed.
void JobsPage::fitRows()
{
    // The page scrolls as a whole: the views are as tall as their rows, so there is one scroll
    // bar, the page's. Only the rows in sight are painted.
    const int tableRows = m_model->tableModel()->rowCount();
    const int listRows = m_model->listModel()->rowCount();
    const int header = m_table->horizontalHeader()->isVisible()
                           ? m_table->horizontalHeader()->sizeHint().height()
                           : 0;
    // The frame is drawn above and below the rows, hence twice its width.
    const int frame = 2 * m_table->frameWidth();
    m_table->setFixedHeight(header + frame + tableRows * m_table->listDelegate()->rowHeight());
    m_list->setFixedHeight(2 * m_list->frameWidth()
                           + listRows * m_list->listDelegate()->rowHeight());
}

// Chooses the layout for the current width. It needs the model, the table and the filter row, so
// it can run only after both cards are built.
void JobsPage::applyWidth()
{
    // Measures the whole window and not the page: a page 900 pixels wide in a window of 1200 is
    // laid out for 1200.
    const int width = window() ? window()->width() : this->width();
    // A width of exactly kWidthMedium still counts as wide and keeps the table.
    const bool narrow = width < theme::kWidthMedium;
    m_model->setForm(narrow ? JobListModel::Form::List : JobListModel::Form::Table);
    // The submitted column follows theme::isNarrow, a separate test from the one that switches
    // between table and list.
    m_table->setColumnShown(JobListModel::SubmittedColumn, !theme::isNarrow(width));
    m_filterRow->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

// Also runs when only the height changes, for instance after fitRows has resized a view. That
// settles, because applyWidth looks at the window's width alone and reaches the same result again;
// keep any height out of its decisions.
void JobsPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyWidth();
}

} // namespace orv::jobs
