/*
 * Shows the dashboard model as a column of cards and tiles and sends the user's clicks to the
 * model or to navigation. The constructor builds the sections once; from then on a change of the
 * model or a refresh of the bound texts calls render(), which writes texts, numbers and visibility
 * and goes on to renderImmo() and renderRecent(). A resize runs applyWidth(), which rearranges the
 * rows and calls render() only when the width crosses a threshold. Choices in the brand and ECU
 * fields go into the model and come back through its signal. Only the recent rows are thrown away
 * and rebuilt.
 */
#include "account/dashboard/dashboardpage.h"

#include "account/dashboard/dashboardmodel.h"
#include "account/dashboard/tilebutton.h"
#include "core/i18n/formatting.h"
#include "core/i18n/i18nprovider.h"
#include "jobs/records/jobstatus.h"
#include "shell/navigation.h"
#include "shell/shellcontext.h"
#include "shell/ui/alertbox.h"
#include "shell/ui/button.h"
#include "shell/ui/card.h"
#include "shell/ui/emptystate.h"
#include "shell/ui/field.h"
#include "shell/ui/icon.h"
#include "shell/ui/listfield.h"
#include "shell/ui/livetexts.h"
#include "shell/ui/pageheader.h"
#include "shell/ui/skeleton.h"
#include "shell/ui/statusbadge.h"
#include "shell/ui/theme.h"
#include "shell/ui/wraplabel.h"

#include <QtCore/QUrl>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>

using namespace Qt::StringLiterals;

namespace orv::account {

namespace {

constexpr int kIllustration = 84;
constexpr int kRowIcon = 16;
constexpr int kDot = 8;

QLabel *textLabel(theme::TextStyle style, QWidget *parent, bool wrap = false)
{
    QLabel *label = wrap ? new ui::WrapLabel(parent) : new QLabel(parent);
    // Job references and vehicle names are shown through these labels, and plain text keeps any
    // markup characters in them literal.
    label->setTextFormat(Qt::PlainText);
    theme::applyTextStyle(label, style);
    // Inside a button the label would take the button's text colour.
    label->setForegroundRole(QPalette::WindowText);
    // Many of these labels lie on a tile that is itself a button; letting the mouse through makes
    // a click on the text count as a click on the tile.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QLabel *iconLabel(const QString &name, int size, QRgb colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Drawn for the parent's pixel ratio so the icon is sharp on scaled displays, while the fixed
    // size below is in logical pixels.
    label->setPixmap(
        ui::Icon::pixmap(name, size, theme::colour(colour), parent->devicePixelRatioF()));
    label->setFixedSize(size, size);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QLabel *unreadDot(QWidget *parent)
{
    auto *dot = new QLabel(parent);
    // The pixmap has 16 by 16 device pixels at ratio 2, which makes 8 by 8 logical ones, so the
    // painter below draws in coordinates from 0 to kDot.
    QPixmap pixmap(kDot * 2, kDot * 2);
    pixmap.setDevicePixelRatio(2);
    // A new pixmap has undefined content, so the corners around the circle must be cleared first.
    pixmap.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is handed to the label; a pixmap
        // should not be copied while it is being painted on.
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

QVBoxLayout *paddedColumn(QWidget *owner, int padding = ui::Card::kPadding)
{
    auto *column = new QVBoxLayout(owner);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(theme::kSpace2);
    return column;
}

} // namespace

// The order in the body matters: render() and applyWidth() use widgets and layouts from all the
// build functions, so the model's signal, the bound texts and the first applyWidth() come after
// them. The model gets no parent because the unique_ptr owns it.
DashboardPage::DashboardPage(ScreenContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_model(std::make_unique<DashboardModel>(context))
    , m_texts(new ui::LiveTexts(context.i18n, this))
{
    setObjectName(u"dashboard-page"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::kSpace5);

    m_header = new ui::PageHeader({}, {}, this);
    column->addWidget(m_header);
    column->addWidget(buildNegativeWarning());

    // The direction is only a starting value; applyWidth() sets it from the window's width. Equal
    // stretch gives both cards the same share of the row.
    m_quickRow = new QBoxLayout(QBoxLayout::LeftToRight);
    m_quickRow->setSpacing(theme::kSpace5);
    m_quickRow->addWidget(buildImmoCard(), 1);
    m_quickRow->addWidget(buildHeavyCard(), 1);
    column->addLayout(m_quickRow);
    column->addWidget(buildCounters());
    column->addWidget(buildShortcuts());
    column->addWidget(buildRecentCard());
    column->addStretch(1);

    connect(m_model.get(), &DashboardModel::changed, this, &DashboardPage::render);
    // renderRecent() compares job data but not the language, so without resetting m_recentShown
    // the rows would keep their badges and relative times in the former language.
    m_texts->bind(this, u"texts"_s, [this] {
        m_recentShown = false;
        render();
    });
    // The first call always does the full layout, and it is the one that puts the counter tiles
    // into their grid.
    applyWidth();
}

DashboardPage::~DashboardPage() = default;

QString DashboardPage::greeting() const
{
    return m_header->title();
}

QWidget *DashboardPage::buildNegativeWarning()
{
    m_negative = new QWidget(this);
    m_negative->setObjectName(u"dashboard-negative"_s);
    m_negativeRow = new QBoxLayout(QBoxLayout::LeftToRight, m_negative);
    QBoxLayout *row = m_negativeRow;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(theme::kSpace3);
    m_negativeBox = new ui::AlertBox(ui::AlertBox::Tone::Warning, {}, m_negative);
    // Created without a text because the wording depends on the wallet kind; render() fills it in
    // together with the wallet tile's title.
    m_negativeLink = new ui::Button({}, ui::Button::Variant::Secondary, m_negative);
    m_negativeLink->setObjectName(u"dashboard-negative-link"_s);
    m_negativeLink->setIconName(u"wallet"_s);
    connect(m_negativeLink, &QPushButton::clicked, this,
            [this] { m_context.navigation.go(u"/wallet"_s); });
    row->addWidget(m_negativeBox, 1);
    row->addWidget(m_negativeLink, 0);
    return m_negative;
}

QWidget *DashboardPage::buildImmoCard()
{
    auto *card = new ui::Card(this);
    card->setObjectName(u"dashboard-immo"_s);
    QVBoxLayout *column = paddedColumn(card);
    auto *eyebrow = textLabel(theme::TextStyle::Eyebrow, card);
    m_texts->text(eyebrow, u"dash.immoEyebrow"_s);
    auto *title = textLabel(theme::TextStyle::Heading, card);
    m_texts->text(title, u"dash.immoTitle"_s);
    m_immoCount = textLabel(theme::TextStyle::Muted, card, true);
    m_immoCount->setObjectName(u"dashboard-immo-count"_s);
    column->addWidget(eyebrow);
    column->addWidget(title);
    column->addWidget(m_immoCount);
    column->addSpacing(theme::kSpace2);

    // This placeholder, the error row, the empty notice and the fields share one place in the
    // column. Each belongs to one MenuState, and renderImmo() shows exactly one of them at a time.
    m_menuLoading = new QWidget(card);
    m_menuLoading->setObjectName(u"dashboard-immo-loading"_s);
    auto *loading = new QHBoxLayout(m_menuLoading);
    loading->setContentsMargins(0, 0, 0, 0);
    loading->setSpacing(theme::kSpace4);
    // Two placeholders side by side stand in for the brand and the ECU field.
    for (int i = 0; i < 2; ++i)
        loading->addWidget(new ui::Skeleton(40, m_menuLoading), 1);
    column->addWidget(m_menuLoading);

    m_menuFailed = new QWidget(card);
    auto *failed = new QHBoxLayout(m_menuFailed);
    failed->setContentsMargins(0, 0, 0, 0);
    failed->setSpacing(theme::kSpace3);
    auto *error = new ui::AlertBox(ui::AlertBox::Tone::Error, {}, m_menuFailed);
    error->setObjectName(u"dashboard-immo-error"_s);
    m_texts->bind(error, u"text"_s,
                  [this, error] { error->setText(m_context.i18n.t(u"wiz.dataError"_s)); });
    m_menuRetry = new ui::Button({}, ui::Button::Variant::Secondary, m_menuFailed);
    m_menuRetry->setObjectName(u"dashboard-immo-retry"_s);
    m_menuRetry->setIconName(u"refresh"_s);
    m_texts->text(m_menuRetry, u"common.retry"_s);
    // While the new read runs the model reports Loading, so this button disappears together with
    // the error until the result is known.
    connect(m_menuRetry, &QPushButton::clicked, m_model.get(), &DashboardModel::retryMenu);
    failed->addWidget(error, 1);
    failed->addWidget(m_menuRetry, 0, Qt::AlignVCenter);
    column->addWidget(m_menuFailed);

    m_menuEmpty = new ui::AlertBox(ui::AlertBox::Tone::Warning, {}, card);
    m_menuEmpty->setObjectName(u"dashboard-immo-empty"_s);
    m_texts->bind(m_menuEmpty, u"text"_s,
                  [this] { m_menuEmpty->setText(m_context.i18n.t(u"dash.immoEmpty"_s)); });
    column->addWidget(m_menuEmpty);

    m_immoFields = new QWidget(card);
    m_fieldRow = new QBoxLayout(QBoxLayout::LeftToRight, m_immoFields);
    QBoxLayout *fields = m_fieldRow;
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(theme::kSpace4);
    m_brand = new ui::ListField(m_context.i18n);
    m_brand->setObjectName(u"dashboard-brand"_s);
    m_brand->setIconName(u"factory"_s);
    m_brandFrame = new ui::Field({}, m_brand, m_immoFields);
    m_ecu = new ui::ListField(m_context.i18n);
    m_ecu->setObjectName(u"dashboard-ecu"_s);
    m_ecu->setIconName(u"chip"_s);
    m_ecuFrame = new ui::Field({}, m_ecu, m_immoFields);
    m_texts->bind(m_immoFields, u"labels"_s, [this] {
        const I18nProvider &i18n = m_context.i18n;
        m_brandFrame->setLabel(i18n.t(u"wiz.brand"_s));
        m_ecuFrame->setLabel(i18n.t(u"wiz.ecu"_s));
        m_brand->setPlaceholder(i18n.t(u"wiz.selectBrand"_s));
        m_ecu->setPlaceholder(i18n.t(u"wiz.selectEcu"_s));
    });
    fields->addWidget(m_brandFrame, 1);
    fields->addWidget(m_ecuFrame, 1);
    // The two fields do not talk to each other. A brand goes to the model, whose changed() leads
    // to renderImmo(), and that fills, enables and perhaps opens the ECU field.
    connect(m_brand, &ui::ListField::valueChanged, this,
            [this](const QString &value) { m_model->chooseBrand(value); });
    // Clearing passes nullopt rather than an empty string, because the model would take an empty
    // string as a chosen brand.
    connect(m_brand, &ui::ListField::cleared, this, [this] { m_model->chooseBrand(std::nullopt); });
    connect(m_ecu, &ui::ListField::valueChanged, this,
            [this](const QString &value) { m_model->chooseEcu(value); });
    connect(m_ecu, &ui::ListField::cleared, this, [this] { m_model->chooseEcu(std::nullopt); });
    column->addWidget(m_immoFields);
    column->addStretch(1);

    // Stays visible in every menu state: openImmo() navigates even without a menu or a brand, so
    // the flow can be reached while the menu is loading or has failed. Its text is set in
    // renderImmo().
    m_immoButton = new ui::Button({}, ui::Button::Variant::Primary, card);
    m_immoButton->setObjectName(u"dashboard-immo-open"_s);
    m_immoButton->setFullWidth(true);
    m_immoButton->setIconName(u"arrow-right"_s);
    connect(m_immoButton, &QPushButton::clicked, m_model.get(), &DashboardModel::openImmo);
    column->addSpacing(theme::kSpace2);
    column->addWidget(m_immoButton);
    return card;
}

QWidget *DashboardPage::buildHeavyCard()
{
    m_heavy = new TileButton(this);
    m_heavy->setObjectName(u"dashboard-heavy"_s);
    QVBoxLayout *column = paddedColumn(m_heavy);
    auto *eyebrow = textLabel(theme::TextStyle::Eyebrow, m_heavy);
    m_texts->text(eyebrow, u"dash.heavyEyebrow"_s);
    column->addWidget(eyebrow);

    auto *pictures = new QHBoxLayout;
    pictures->setSpacing(theme::kSpace4);
    pictures->addWidget(iconLabel(u"heavy-rig"_s, kIllustration, theme::kAccent, m_heavy));
    pictures->addWidget(iconLabel(u"heavy-tractor"_s, kIllustration, theme::kAccentBlue, m_heavy));
    pictures->addStretch(1);
    column->addLayout(pictures);

    auto *title = textLabel(theme::TextStyle::Heading, m_heavy);
    m_texts->text(title, u"dash.heavyTitle"_s);
    auto *text = textLabel(theme::TextStyle::Muted, m_heavy, true);
    m_texts->text(text, u"dash.heavyText"_s);
    auto *cta = textLabel(theme::TextStyle::Body, m_heavy);
    theme::setTextColour(cta, theme::kAccent);
    cta->setFont(theme::font(theme::kFontBody, QFont::DemiBold));
    // Bound by hand instead of through text() because the arrow is added in code and is not part
    // of the translation.
    m_texts->bind(cta, u"text"_s,
                  [this, cta] { cta->setText(m_context.i18n.t(u"dash.heavyCta"_s) + u" →"_s); });
    column->addWidget(title);
    column->addWidget(text);
    column->addStretch(1);
    column->addWidget(cta);
    // The words of the tile are in child labels and not in the button's own text, so assistive
    // tools get the name and description from here.
    m_texts->bind(m_heavy, u"name"_s, [this] {
        m_heavy->setAccessibleName(m_context.i18n.t(u"dash.heavyTitle"_s));
        m_heavy->setAccessibleDescription(m_context.i18n.t(u"dash.heavyCta"_s));
    });
    connect(m_heavy, &QAbstractButton::clicked, this,
            [this] { m_context.navigation.go(u"/heavy"_s); });
    return m_heavy;
}

QWidget *DashboardPage::buildCounters()
{
    auto *holder = new QWidget(this);
    holder->setObjectName(u"dashboard-counters"_s);
    m_counterGrid = new QGridLayout(holder);
    m_counterGrid->setContentsMargins(0, 0, 0, 0);
    m_counterGrid->setSpacing(theme::kSpace4);
    // The order is shared with numbers[] in render(), which also picks out the unread tile by its
    // index. A counter added or moved here must change there too, or tiles show each other's
    // figures.
    const struct {
        QString name;
        QString key;
        QString icon;
        QString target;
    } counters[] = {
        {u"open"_s, u"dash.openJobs"_s, u"activity"_s, u"/jobs?open=1"_s},
        {u"awaiting-payment"_s, u"dash.awaitingPayment"_s, u"credit-card"_s, u"/jobs"_s},
        {u"unread"_s, u"dash.unread"_s, u"bell"_s, u"/jobs?unread=1"_s},
        {u"delivered"_s, u"dash.delivered"_s, u"check-circle"_s, u"/jobs"_s},
    };
    for (const auto &counter : counters) {
        auto *tile = new TileButton(holder);
        tile->setObjectName(u"dashboard-counter-"_s + counter.name);
        QVBoxLayout *column = paddedColumn(tile, theme::kSpace4);
        auto *top = new QHBoxLayout;
        auto *number = textLabel(theme::TextStyle::Display, tile);
        number->setObjectName(u"dashboard-number"_s);
        // The number and its placeholder sit side by side in the layout, and render() shows one of
        // the two.
        auto *placeholder = new ui::Skeleton(28, tile);
        placeholder->setFixedWidth(56);
        top->addWidget(number);
        top->addWidget(placeholder);
        top->addStretch(1);
        top->addWidget(iconLabel(counter.icon, 20, theme::kAccent, tile), 0, Qt::AlignTop);
        column->addLayout(top);
        auto *caption = textLabel(theme::TextStyle::Muted, tile, true);
        m_texts->text(caption, counter.key);
        column->addWidget(caption);
        column->addStretch(1);
        // The target is copied into the lambda, as counters[] is a local array that is gone when
        // the click comes. The key below is copied for the same reason.
        connect(tile, &QAbstractButton::clicked, this,
                [this, target = counter.target] { m_context.navigation.go(target); });
        m_texts->bind(tile, u"name"_s, [this, tile, number, key = counter.key] {
            tile->setAccessibleName(m_context.i18n.t(key));
            tile->setAccessibleDescription(number->text());
        });
        // The three lists grow together, so one index means the same tile in each of them. The
        // tile is not put into the grid here, since its cell depends on the width and is given by
        // applyWidth().
        m_counters << tile;
        m_numbers << number;
        m_numberPlaceholders << placeholder;
    }
    return holder;
}

// Hands the three labels back through the reference parameters without any text, because the
// callers fill them differently: the tuning tile has fixed keys, while the wallet tile's title and
// text follow the account and are written in render(). All three labels are children of the tile,
// which render() relies on to find the wallet tile.
TileButton *DashboardPage::buildShortcut(const QString &name, const QString &icon, QLabel *&title,
                                         QLabel *&text, QLabel *&cta)
{
    auto *tile = new TileButton(this);
    tile->setObjectName(name);
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(ui::Card::kPadding, ui::Card::kPadding, ui::Card::kPadding,
                            ui::Card::kPadding);
    row->setSpacing(theme::kSpace4);
    row->addWidget(iconLabel(icon, 28, theme::kAccent, tile), 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(theme::kSpace1);
    title = textLabel(theme::TextStyle::Heading, tile);
    text = textLabel(theme::TextStyle::Muted, tile, true);
    cta = textLabel(theme::TextStyle::Body, tile);
    theme::setTextColour(cta, theme::kAccent);
    cta->setFont(theme::font(theme::kFontBody, QFont::DemiBold));
    column->addWidget(title);
    column->addWidget(text);
    column->addSpacing(theme::kSpace2);
    column->addWidget(cta);
    row->addLayout(column, 1);
    return tile;
}

QWidget *DashboardPage::buildShortcuts()
{
    auto *holder = new QWidget(this);
    m_shortcutRow = new QBoxLayout(QBoxLayout::LeftToRight, holder);
    m_shortcutRow->setContentsMargins(0, 0, 0, 0);
    m_shortcutRow->setSpacing(theme::kSpace5);

    QLabel *walletCta = nullptr;
    TileButton *wallet =
        buildShortcut(u"dashboard-wallet"_s, u"wallet"_s, m_walletTitle, m_walletText, walletCta);
    m_texts->bind(walletCta, u"text"_s, [this, walletCta] {
        walletCta->setText(m_context.i18n.t(u"dash.walletCta"_s) + u" →"_s);
    });
    connect(wallet, &QAbstractButton::clicked, this,
            [this] { m_context.navigation.go(u"/wallet"_s); });

    QLabel *tuningTitle = nullptr;
    QLabel *tuningText = nullptr;
    QLabel *tuningCta = nullptr;
    TileButton *tuning =
        buildShortcut(u"dashboard-tuning"_s, u"gauge"_s, tuningTitle, tuningText, tuningCta);
    m_texts->text(tuningTitle, u"dash.quickTuning"_s);
    m_texts->text(tuningText, u"dash.quickTuningText"_s);
    m_texts->bind(tuningCta, u"text"_s, [this, tuningCta] {
        tuningCta->setText(m_context.i18n.t(u"dash.start"_s) + u" →"_s);
    });
    // Only this tile can have a fixed accessible name; the wallet tile's name changes with the
    // wallet kind and is set in render().
    m_texts->accessibleName(tuning, u"dash.quickTuning"_s);
    connect(tuning, &QAbstractButton::clicked, this,
            [this] { m_context.navigation.go(u"/tuning"_s); });

    m_shortcutRow->addWidget(wallet, 1);
    m_shortcutRow->addWidget(tuning, 1);
    return holder;
}

QWidget *DashboardPage::buildRecentCard()
{
    auto *card = new ui::Card(this);
    card->setObjectName(u"dashboard-recent"_s);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(theme::kSpace2, ui::Card::kPadding, theme::kSpace2, theme::kSpace2);
    column->setSpacing(theme::kSpace2);
    auto *head = new QHBoxLayout;
    // The left margin equals the inner padding of the rows and of the loading placeholders, so the
    // title lines up with the content below it, while the rows themselves reach further towards
    // the card's edge.
    head->setContentsMargins(theme::kSpace3, 0, theme::kSpace2, 0);
    auto *title = textLabel(theme::TextStyle::Heading, card);
    m_texts->text(title, u"dash.recent"_s);
    auto *viewAll = new ui::Button({}, ui::Button::Variant::Ghost, card);
    viewAll->setObjectName(u"dashboard-view-all"_s);
    viewAll->setButtonSize(ui::Button::Size::Small);
    m_texts->text(viewAll, u"dash.viewAll"_s);
    connect(viewAll, &QPushButton::clicked, this, [this] { m_context.navigation.go(u"/jobs"_s); });
    head->addWidget(title);
    head->addStretch(1);
    head->addWidget(viewAll);
    column->addLayout(head);

    m_recentLoading = new QWidget(card);
    m_recentLoading->setObjectName(u"dashboard-recent-loading"_s);
    auto *loading = new QVBoxLayout(m_recentLoading);
    loading->setContentsMargins(theme::kSpace3, 0, theme::kSpace3, theme::kSpace2);
    loading->setSpacing(theme::kSpace2);
    for (int i = 0; i < 3; ++i)
        loading->addWidget(new ui::Skeleton(40, m_recentLoading));
    column->addWidget(m_recentLoading);

    m_empty = new ui::EmptyState({}, {}, u"inbox"_s, card);
    m_empty->setObjectName(u"dashboard-empty"_s);
    m_texts->bind(m_empty, u"texts"_s, [this] {
        m_empty->setTitle(m_context.i18n.t(u"jobs.empty"_s));
        m_empty->setText(m_context.i18n.t(u"dash.noJobs"_s));
    });
    column->addWidget(m_empty);

    // Created in the last of the build functions, which lets render() take this pointer as the
    // sign that all the widgets exist.
    m_recentRows = new QVBoxLayout;
    m_recentRows->setSpacing(0);
    column->addLayout(m_recentRows);
    return card;
}

void DashboardPage::render()
{
    // Without the row layout the page is still being built, and members used below may not exist
    // yet.
    if (!m_recentRows)
        return;
    const DashboardModel &model = *m_model;
    const I18nProvider &i18n = m_context.i18n;
    m_header->setTitle(i18n.t(u"dash.greeting"_s, {{u"name"_s, model.greetingName()}}));
    m_header->setSubtitle(i18n.t(u"dash.subtitle"_s));

    // One key names the action in three places, so the warning's button, the wallet tile and its
    // accessible name agree: topping up for a euro wallet, buying credits otherwise.
    const QString walletKey =
        model.walletKind() == WalletKind::Eur ? u"nav.topUp"_s : u"nav.buyCredits"_s;
    m_negative->setVisible(model.negativeBalance());
    m_negativeBox->setText(i18n.t(u"dash.negative"_s));
    m_negativeLink->setText(i18n.t(walletKey));
    m_walletTitle->setText(i18n.t(walletKey));
    m_walletText->setText(i18n.t(
        u"dash.walletText"_s,
        {{u"amount"_s, formatAmount(model.balanceUnits(), model.walletKind(), i18n.language())}}));
    // The title was created as a child of the wallet tile, so its parent is the tile; no separate
    // member is kept for it.
    if (QWidget *wallet = m_walletTitle->parentWidget())
        wallet->setAccessibleName(i18n.t(walletKey));

    const bool loading = model.jobsLoading();
    // Same order as counters[] in buildCounters(): open, awaiting payment, unread, delivered.
    const int numbers[] = {model.openCount(), model.awaitingPaymentCount(), model.unreadCount(),
                           model.deliveredCount()};
    for (int i = 0; i < m_numbers.size(); ++i) {
        // The unread set does not wait for the job rows.
        const bool waiting = loading && i != Unread;
        m_numbers.at(i)->setText(QString::number(numbers[i]));
        m_numbers.at(i)->setVisible(!waiting);
        m_numberPlaceholders.at(i)->setVisible(waiting);
        // While the rows are loading the count is 0 only for lack of data, so the description is
        // left empty instead of announcing a false zero.
        m_counters.at(i)->setAccessibleDescription(waiting ? QString()
                                                           : QString::number(numbers[i]));
    }
    renderImmo();
    renderRecent();
}

void DashboardPage::renderImmo()
{
    const DashboardModel &model = *m_model;
    const I18nProvider &i18n = m_context.i18n;
    const DashboardModel::MenuState state = model.menuState();
    const bool ready = state == DashboardModel::MenuState::Ready;
    m_immoCount->setVisible(ready);
    // The counts make sense only with a menu that has brands; in the other states the label is
    // hidden and keeps its old text.
    if (ready)
        m_immoCount->setText(i18n.t(u"dash.immoCount"_s, {{u"brands"_s, model.brandCount()},
                                                          {u"ecus"_s, model.ecuCount()}}));
    m_menuLoading->setVisible(state == DashboardModel::MenuState::Loading);
    m_menuFailed->setVisible(state == DashboardModel::MenuState::Failed);
    m_menuEmpty->setVisible(state == DashboardModel::MenuState::Empty);
    m_immoFields->setVisible(ready);
    // Set before the early return below because the button is shown in every state. A brand chosen
    // earlier stays in the model, so the text can say "continue" even when the menu is not ready.
    m_immoButton->setText(i18n.t(model.brand() ? u"dash.immoContinue"_s : u"dash.immoOpen"_s));
    if (!ready)
        return;
    // For each field the options go in before the value, so that the value is set against the list
    // it belongs to. An absent choice is shown as an empty value.
    m_brand->setOptions(model.brandOptions());
    m_brand->setValue(model.brand().value_or(QString()));
    m_ecu->setOptions(model.ecuOptions());
    m_ecu->setValue(model.ecu().value_or(QString()));
    m_ecu->setEnabled(model.brand().has_value());
    // The model keeps its request until an ECU or another brand is chosen, and render() runs on
    // every change, whatever its cause. The checks therefore leave alone a list that is already
    // open, a field that is hidden or disabled, and a field that already has a value.
    if (model.ecuListOpens() && m_ecu->isVisible() && m_ecu->isEnabled() && !m_ecu->isOpen()
        && m_ecu->value().isEmpty())
        m_ecu->open();
}

void DashboardPage::renderRecent()
{
    const DashboardModel &model = *m_model;
    const bool loading = model.jobsLoading();
    // With loading set, the list stays empty and only the placeholders show; otherwise there are
    // either rows or the empty notice, never both.
    const QList<jobs::JobSummary> rows = loading ? QList<jobs::JobSummary>() : model.recent();
    m_recentLoading->setVisible(loading);
    m_empty->setVisible(!loading && rows.isEmpty());
    // Holds only ids among the rows shown, so a job that becomes unread further down the list
    // changes the counter but does not cause a rebuild here.
    QSet<QString> unread;
    for (const jobs::JobSummary &row : rows) {
        if (model.isUnread(row))
            unread.insert(row.id);
    }
    // render() also runs for changes that do not touch these rows, such as a new balance or a
    // chosen brand. Returning here keeps the existing row widgets, and with them keyboard focus
    // and hover. The width flag is part of the test because recentRow() builds wide and narrow
    // rows differently.
    if (m_recentShown && rows == m_shownRows && unread == m_shownUnread && m_recentWide == m_wide)
        return;
    m_recentShown = true;
    m_shownRows = rows;
    m_shownUnread = unread;
    m_recentWide = m_wide;
    // takeAt() hands over the layout item but not its widget, so the two are disposed of
    // separately; it returns null once the layout is empty, which ends the loop.
    while (QLayoutItem *item = m_recentRows->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Deletion waits for the event loop, because the row may be the one whose click is
            // being handled. Hiding it at once keeps the old row from showing over the new ones
            // until then.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    for (const jobs::JobSummary &row : rows)
        m_recentRows->addWidget(recentRow(row));
}

TileButton *DashboardPage::recentRow(const jobs::JobSummary &row)
{
    const I18nProvider &i18n = m_context.i18n;
    // Has no parent here; it gets one when renderRecent() adds it to the row layout, which also
    // makes the card its owner.
    auto *tile = new TileButton;
    tile->setObjectName(u"dashboard-recent-row"_s);
    tile->setFlat(true);
    auto *line = new QHBoxLayout(tile);
    line->setContentsMargins(theme::kSpace3, theme::kSpace3, theme::kSpace3, theme::kSpace3);
    line->setSpacing(theme::kSpace3);
    const bool unread = m_model->isUnread(row);
    QLabel *dot = unreadDot(tile);
    dot->setObjectName(u"dashboard-unread"_s);
    // Kept in the layout when read, so the references line up.
    dot->setPixmap(unread ? dot->pixmap() : QPixmap());
    // Makes the state readable from outside without having to inspect the pixmap.
    dot->setProperty("unread", unread);
    line->addWidget(dot, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *reference = textLabel(theme::TextStyle::Body, tile);
    reference->setFont(theme::font(theme::kFontBody, QFont::DemiBold));
    reference->setText(row.reference);
    // Empty parts are left out before joining, so a job with only an ECU shows just that, with no
    // stray separator in front.
    QStringList vehicleParts;
    if (const QString title = jobs::vehicleTitle(row.vehicle); !title.isEmpty())
        vehicleParts << title;
    if (!row.vehicle.ecu.isEmpty())
        vehicleParts << row.vehicle.ecu;
    auto *vehicle = textLabel(theme::TextStyle::Caption, tile);
    vehicle->setText(vehicleParts.join(u" · "_s));
    vehicle->setMinimumWidth(0);
    // With the width hint ignored and a minimum of 0, a long vehicle text is cut off at the space
    // left over instead of widening the row and the page with it.
    vehicle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(reference);
    texts->addWidget(vehicle);
    line->addLayout(texts, 1);

    // A narrow row has no room for the badge and the time. The state is still given as the tile's
    // accessible description, which is set for both forms.
    if (m_wide) {
        auto *badge = new ui::StatusBadge(row.label, jobs::labelTone(row.label), tile);
        badge->setObjectName(u"dashboard-recent-state"_s);
        badge->setDot(true);
        badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(badge, 0, Qt::AlignVCenter);
        auto *when = textLabel(theme::TextStyle::Caption, tile);
        when->setObjectName(u"dashboard-recent-time"_s);
        when->setText(formatRelative(row.lastActivity, i18n.language()));
        // A common minimum width with right alignment lines up the times, and the badges to their
        // left, as long as no time needs more than 96 pixels.
        when->setMinimumWidth(96);
        when->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(when, 0, Qt::AlignVCenter);
    }
    line->addWidget(iconLabel(u"chevron-right"_s, kRowIcon, theme::kTextMuted, tile), 0,
                    Qt::AlignVCenter);
    tile->setAccessibleName(row.reference + u", "_s + vehicleParts.join(u" · "_s));
    tile->setAccessibleDescription(row.label);
    // The id is copied because the row is a reference into the caller's list, which does not live
    // as long as the tile.
    connect(tile, &QAbstractButton::clicked, this, [this, id = row.id] {
        // Encoding keeps the id a single path segment: "a/b" becomes "a%2Fb" instead of adding a
        // level to the route.
        m_context.navigation.go(u"/jobs/"_s + QString::fromLatin1(QUrl::toPercentEncoding(id)));
    });
    return tile;
}

// Reads the layout and not the child widgets, so rows come in display order, and old rows that
// still wait for their deletion are not among them.
QList<TileButton *> DashboardPage::recentRows() const
{
    QList<TileButton *> rows;
    for (int i = 0; i < m_recentRows->count(); ++i) {
        if (auto *row = qobject_cast<TileButton *>(m_recentRows->itemAt(i)->widget()))
            rows << row;
    }
    return rows;
}

void DashboardPage::applyWidth()
{
    // The width of the whole window decides, so the page's own width, which may be smaller, does
    // not matter here.
    const int width = window() ? window()->width() : this->width();
    const bool wide = !theme::isNarrow(width);
    // Packs two separate thresholds into one number from 0 to 3: wide adds 2, and reaching
    // kWidthSmall adds 1. A narrow window that still reaches kWidthSmall gives 1, so its cards
    // stack while the two fields stay side by side.
    const int form = (wide ? 2 : 0) + (width >= theme::kWidthSmall ? 1 : 0);
    // Most resize steps stay within one form and end here, without a new layout or a render.
    // m_placed lets the first call through whatever m_form holds at the start.
    if (m_placed && form == m_form)
        return;
    m_placed = true;
    // Must be set before render() at the end, since renderRecent() and recentRow() read it to
    // choose the form of the rows.
    m_wide = wide;
    m_form = form;
    const QBoxLayout::Direction across = wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    m_quickRow->setDirection(across);
    m_negativeRow->setDirection(across);
    // The two fields of the quick start share a row only where each keeps a readable width.
    m_fieldRow->setDirection(width >= theme::kWidthSmall ? QBoxLayout::LeftToRight
                                                         : QBoxLayout::TopToBottom);
    m_shortcutRow->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // removeWidget() frees the cell but neither deletes nor hides the tile. All tiles leave the
    // grid before any is placed again, so no old cell remains. On the first call there is nothing
    // to remove.
    for (TileButton *tile : std::as_const(m_counters))
        m_counterGrid->removeWidget(tile);
    // Four in a row on wide windows, two by two on narrow ones.
    const int perRow = wide ? 4 : 2;
    // The third tile, index 2, goes to row 0, column 2 with four in a row, and to row 1, column 0
    // with two.
    for (int i = 0; i < m_counters.size(); ++i)
        m_counterGrid->addWidget(m_counters.at(i), i / perRow, i % perRow);
    // All four columns are set each time: after a change from four to two, columns 2 and 3 would
    // otherwise keep their stretch and take half the width while empty.
    for (int c = 0; c < 4; ++c)
        m_counterGrid->setColumnStretch(c, c < perRow ? 1 : 0);
    // Rebuilds the recent rows if the wide flag changed; the other parts are simply written again.
    render();
}

void DashboardPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyWidth();
}

} // namespace orv::account
