/*
 * Builds a screen with two cards, one for wallet movements and one for purchases, each fed by its
 * own query handle. A handle's changed signal, or a change of language, clears that card's rows
 * and builds them again from the cached data, so no row is ever updated in place. The purchase
 * buttons share one piece of state, m_busy, which holds the id of the purchase whose retry or
 * receipt download is running and makes the page refuse a second action until it ends. Setting it
 * redraws the purchases, and that is how the buttons learn to spin or go grey. The cards must be
 * built before the first render, because rendering writes into the views and layouts that building
 * them creates.
 */
#include "account/history/transactionspage.h"

#include "account/accountqueries.h"
#include "account/history/historyqueries.h"
#include "account/history/historyrecords.h"
#include "account/history/historyrules.h"
#include "account/wallet/walletbackend.h"
#include "core/async/detached.h"
#include "core/i18n/formatting.h"
#include "core/i18n/i18nprovider.h"
#include "core/query/queryhandle.h"
#include "shell/feedback/feedbackprovider.h"
#include "shell/services/desktop.h"
#include "shell/shellcontext.h"
#include "shell/ui/button.h"
#include "shell/ui/card.h"
#include "shell/ui/cardheader.h"
#include "shell/ui/emptystate.h"
#include "shell/ui/icon.h"
#include "shell/ui/livetexts.h"
#include "shell/ui/pageheader.h"
#include "shell/ui/queryview.h"
#include "shell/ui/statusbadge.h"
#include "shell/ui/theme.h"

#include <QtGui/QFontDatabase>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

// Fixes the format to plain text because QLabel otherwise guesses, and a text from the server that
// holds tags would be drawn as rich text.
QLabel *plainLabel(QWidget *parent, theme::TextStyle style, const QString &text = {})
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    theme::applyTextStyle(label, style);
    return label;
}

// Empties the layout from the front until takeAt() returns null. The layout only positions the
// rows, which are children of the content widget, so taking an item out does not remove its
// widget: that has to be done by hand.
void clearRows(QVBoxLayout *rows)
{
    while (QLayoutItem *item = rows->takeAt(0)) {
        // A row's button may be the sender of the signal that led here: it goes once the event
        // loop is back, and leaves the page at once.
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        // takeAt() passes the item to the caller, and deleting it leaves its widget alone. The
        // stretch added after the rows is an item with no widget, so for it this is the only step.
        delete item;
    }
}

} // namespace

// A null backend is replaced by a ServerWalletBackend made from the context's api and transfer.
// The context is kept by reference and must outlive the page. The order of the body matters: the
// handles and buildCard() fill the pointers that both render methods dereference, so rendering
// comes last.
TransactionsPage::TransactionsPage(ScreenContext &context, std::shared_ptr<WalletBackend> backend,
                                   QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_backend(backend ? std::move(backend)
                        : std::make_shared<ServerWalletBackend>(context.api, context.transfer))
    , m_texts(new ui::LiveTexts(context.i18n, this))
{
    setObjectName(u"transactions"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::kSpace5);

    // The header starts with empty texts; its title comes from the bound lambda, which looks the
    // key up again each time it runs and so follows the language.
    m_header = new ui::PageHeader(QString(), QString(), this);
    m_texts->bind(m_header, u"title"_s,
                  [this] { m_header->setTitle(m_context.i18n.t(u"tx.title"_s)); });
    m_refresh = new ui::Button(QString(), ui::Button::Variant::Secondary);
    m_refresh->setObjectName(u"tx-refresh"_s);
    m_refresh->setIconName(u"refresh"_s);
    m_texts->text(m_refresh, u"common.refresh"_s);
    m_header->addAction(m_refresh);
    column->addWidget(m_header);

    // The page owns both handles; the views are given plain pointers to them further down.
    m_movements = std::make_unique<QueryHandle>(context.cache);
    m_movements->setQuery(accountqueries::ledger(), historyqueries::fetchLedger(context.api));
    m_purchases = std::make_unique<QueryHandle>(context.cache);
    m_purchases->setQuery(accountqueries::purchases(), historyqueries::fetchPurchases(context.api));

    // buildCard() sets the view and row pointers through its reference parameters. The numbers 2
    // and 1 are how many placeholder rows each card shows while loading.
    column->addWidget(buildCard(u"tx-movements"_s, u"tx.movements"_s, m_movementsView,
                                m_movementRows, 2, u"tx.noMovements"_s));
    column->addWidget(buildCard(u"tx-purchases"_s, u"tx.purchases"_s, m_purchasesView,
                                m_purchaseRows, 1, u"tx.noPurchases"_s));
    // Takes up the spare height, so the cards stay at the top instead of being spread over the
    // page.
    column->addStretch(1);
    // Possible only now, since the two view pointers are null until buildCard() has run.
    m_movementsView->setHandle(m_movements.get());
    m_purchasesView->setHandle(m_purchases.get());

    // Refetches the two queries independently, so one failing does not hold back the other. The
    // results are ignored here because the rows are drawn from the handles' changed signals.
    connect(m_refresh, &QAbstractButton::clicked, this, [this] {
        // Failures show in their cards.
        runDetached(
            m_movements->refetch(), this, [](QVariant) {}, [](std::exception_ptr) {});
        runDetached(
            m_purchases->refetch(), this, [](QVariant) {}, [](std::exception_ptr) {});
    });
    connect(m_movements.get(), &QueryHandle::changed, this, &TransactionsPage::renderMovements);
    connect(m_purchases.get(), &QueryHandle::changed, this, &TransactionsPage::renderPurchases);
    // Row texts, dates and amounts are formatted once, when a row is built, and are not bound to
    // m_texts. A new language therefore needs the rows built again.
    connect(m_texts, &ui::LiveTexts::retranslated, this, [this] {
        renderMovements();
        renderPurchases();
    });
    // Draws what the cache may already hold. With no data yet, both calls return early and the
    // changed signal brings the rows later.
    renderMovements();
    renderPurchases();
}

// Defined here because the header only forward-declares QueryHandle, and unique_ptr needs the
// complete type to delete it.
TransactionsPage::~TransactionsPage() = default;

// Makes one card and hands back its view and its row layout through the two reference parameters;
// the caller places the returned card. The view's object name is derived from the card's:
// "tx-movements" gives "tx-movements-view".
QWidget *TransactionsPage::buildCard(const QString &name, const QString &titleKey,
                                     ui::QueryView *&view, QVBoxLayout *&rows, int placeholderRows,
                                     const QString &emptyKey)
{
    auto *card = new ui::Card(this);
    card->setObjectName(name);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(ui::Card::kPadding, ui::Card::kPadding, ui::Card::kPadding,
                               ui::Card::kPadding);
    column->setSpacing(theme::kSpace4);
    auto *header = new ui::CardHeader(QString(), QString(), card);
    // The key is captured by value, as the lambda can run again long after the argument is gone.
    // The same holds for emptyKey below.
    m_texts->bind(header, u"title"_s,
                  [this, header, titleKey] { header->setTitle(m_context.i18n.t(titleKey)); });
    column->addWidget(header);
    view = new ui::QueryView(m_context.i18n, card);
    view->setObjectName(name + u"-view"_s);
    view->setLoadingStyle(ui::QueryView::LoadingStyle::Skeleton, placeholderRows);
    auto *empty = new ui::EmptyState(QString(), QString(), u"inbox"_s);
    m_texts->bind(empty, u"title"_s,
                  [this, empty, emptyKey] { empty->setTitle(m_context.i18n.t(emptyKey)); });
    view->setEmptyState(empty);
    // One test serves both cards: the type inside the variant tells which list to look at. A
    // variant holding neither type converts to a default list, which counts as empty.
    view->setEmptyTest([](const QVariant &data) {
        return data.canConvert<QList<LedgerEntry>>() ? data.value<QList<LedgerEntry>>().isEmpty()
                                                     : data.value<QList<Purchase>>().isEmpty();
    });
    // The layout is installed on the content widget; the render methods later create their rows as
    // children of that widget and add them to this layout.
    auto *content = new QWidget;
    rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(theme::kSpace4);
    view->setContent(content);
    column->addWidget(view);
    return card;
}

// Rebuilds every movement row. Clearing comes before the data check, so a handle that has no data
// leaves no old rows behind.
void TransactionsPage::renderMovements()
{
    clearRows(m_movementRows);
    if (!m_movements->hasData())
        return;
    const QList<LedgerEntry> entries = m_movements->value<QList<LedgerEntry>>();
    const I18nProvider &i18n = m_context.i18n;
    const Language language = i18n.language();
    QWidget *content = m_movementsView->content();
    for (const LedgerEntry &entry : entries) {
        auto *row = new QFrame(content);
        row->setObjectName(u"tx-movement"_s);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(theme::kSpace3);
        // The direction decides the icon, its object name and the tone, and the amount on the
        // right reuses that tone, so the two ends of a row agree.
        const bool incoming = historyrules::isIncoming(entry);
        const QRgb tone = incoming ? theme::kSuccess : theme::kDanger;
        auto *icon = new QLabel(row);
        icon->setObjectName(incoming ? u"tx-in"_s : u"tx-out"_s);
        // The device pixel ratio is passed so that the icon is drawn sharply on scaled screens.
        icon->setPixmap(ui::Icon::pixmap(incoming ? u"download"_s : u"upload"_s, 20,
                                         theme::colour(tone), devicePixelRatioF()));
        // A 36 pixel square with a corner radius of 18 is a full circle, and the 20 pixel icon
        // centred in it has 8 pixels on each side.
        icon->setFixedSize(36, 36);
        icon->setAlignment(Qt::AlignCenter);
        // HexArgb keeps the alpha in the colour's name; the default format would drop it and the
        // background would be opaque.
        icon->setStyleSheet(u"background:%1;border-radius:18px"_s.arg(
            theme::withAlpha(tone, 28).name(QColor::HexArgb)));
        line->addWidget(icon, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(plainLabel(row, theme::TextStyle::Body, i18n.state(entry.kind)));
        auto *meta = plainLabel(row, theme::TextStyle::Caption,
                                formatDateTime(entry.at, language) + u" · "_s
                                    + historyrules::movementDescription(entry, i18n));
        meta->setObjectName(u"tx-movement-meta"_s);
        meta->setWordWrap(true);
        texts->addWidget(meta);
        // The stretch of 1 gives the texts all the free width, while the amounts column, added
        // without one, keeps the width it needs.
        line->addLayout(texts, 1);
        auto *amounts = new QVBoxLayout;
        amounts->setSpacing(2);
        auto *amount =
            plainLabel(row, theme::TextStyle::Body, historyrules::movementAmount(entry, language));
        amount->setObjectName(u"tx-movement-amount"_s);
        amount->setFont(theme::font(theme::kFontBody, QFont::DemiBold));
        theme::setTextColour(amount, tone);
        amount->setAlignment(Qt::AlignRight);
        amounts->addWidget(amount);
        // The balance is formatted with the entry's own wallet kind, not with the one the account
        // has now.
        auto *balance = plainLabel(
            row, theme::TextStyle::Caption,
            i18n.t(u"tx.balanceAfter"_s,
                   {{u"amount"_s, formatAmount(entry.balanceAfter, entry.walletKind, language)}}));
        balance->setAlignment(Qt::AlignRight);
        amounts->addWidget(balance);
        line->addLayout(amounts);
        m_movementRows->addWidget(row);
    }
    // The card may be taller than its rows (the stack keeps the empty state's height).
    m_movementRows->addStretch(1);
    m_movementsView->refresh();
}

// Rebuilds every purchase row. It runs on new data and also from setBusy(), since the state of the
// buttons is read from m_busy only while they are created.
void TransactionsPage::renderPurchases()
{
    clearRows(m_purchaseRows);
    if (!m_purchases->hasData())
        return;
    const QList<Purchase> purchases = m_purchases->value<QList<Purchase>>();
    const I18nProvider &i18n = m_context.i18n;
    const Language language = i18n.language();
    QWidget *content = m_purchasesView->content();
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPixelSize(theme::kFontCaption);
    for (const Purchase &purchase : purchases) {
        auto *row = new QFrame(content);
        row->setObjectName(u"tx-purchase"_s);
        // All purchase rows share one object name, so this property is what tells them apart.
        row->setProperty("purchaseId", purchase.id);
        auto *rowColumn = new QVBoxLayout(row);
        rowColumn->setContentsMargins(0, 0, 0, 0);
        rowColumn->setSpacing(theme::kSpace2);
        auto *line = new QHBoxLayout;
        line->setSpacing(theme::kSpace3);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *price =
            plainLabel(row, theme::TextStyle::Heading, formatEuro(purchase.finalCents, language));
        texts->addWidget(price);
        // The bonus is shown apart from the bought units: 100 units with a bonus of 20 read as two
        // amounts joined by " + ", and with a bonus of 0 only the first appears.
        QString credited = formatAmount(purchase.units, purchase.walletKind, language);
        if (purchase.bonusUnits > 0)
            credited += u" + "_s + formatAmount(purchase.bonusUnits, purchase.walletKind, language);
        auto *units = plainLabel(row, theme::TextStyle::Secondary, credited);
        units->setObjectName(u"tx-purchase-units"_s);
        texts->addWidget(units);
        line->addLayout(texts, 1);
        auto *side = new QVBoxLayout;
        side->setSpacing(theme::kSpace1);
        auto *badge = new ui::StatusBadge(i18n.state(purchase.state),
                                          historyrules::purchaseTone(purchase.state), row);
        badge->setTextFormat(Qt::PlainText);
        badge->setDot(true);
        badge->setObjectName(u"tx-purchase-state"_s);
        side->addWidget(badge, 0, Qt::AlignRight);
        auto *id = plainLabel(row, theme::TextStyle::Caption, purchase.id);
        id->setFont(fixed);
        id->setAlignment(Qt::AlignRight);
        id->setTextInteractionFlags(Qt::TextSelectableByMouse);
        side->addWidget(id);
        line->addLayout(side);
        rowColumn->addLayout(line);

        // The rules decide which buttons a purchase gets. With none of the three, no button layout
        // is made, so the row has no blank strip below it.
        const historyrules::PurchaseActions actions = historyrules::purchaseActions(purchase);
        if (actions.resume || actions.retry || actions.receipt) {
            auto *buttons = new QHBoxLayout;
            buttons->setSpacing(theme::kSpace2);
            // With m_busy at "p1", the row of p1 has busyHere set and the row of p2 has
            // busyElsewhere; with nothing running, p2 has neither.
            const bool busyHere = m_busy == purchase.id;
            const bool busyElsewhere = !m_busy.isEmpty() && !busyHere;
            // Captures by reference, which holds because it is called only within this pass of the
            // loop. The action, in contrast, is stored in the connection and must own what it
            // uses.
            const auto add = [&](const QString &name, const QString &key, const QString &icon,
                                 ui::Button::Variant variant, bool showsBusy,
                                 std::function<void()> action) {
                auto *button = new ui::Button(i18n.t(key), variant, row);
                button->setObjectName(name);
                button->setIconName(icon);
                button->setButtonSize(ui::Button::Size::Small);
                // m_busy records the purchase, not the action, so in the busy row both Retry and
                // Receipt show as loading. Resume passes false for showsBusy and is only disabled.
                if (showsBusy && busyHere)
                    button->setLoading(true);
                else if (busyElsewhere || busyHere)
                    button->setEnabled(false);
                connect(button, &QAbstractButton::clicked, this, std::move(action));
                buttons->addWidget(button);
            };
            // The url is dereferenced unchecked, so the rules may set resume only for a purchase
            // that has one. It is copied into the lambda because the list is gone by the time of a
            // click.
            if (actions.resume)
                add(u"tx-resume"_s, u"tx.resume"_s, u"external-link"_s,
                    ui::Button::Variant::Primary, false,
                    [this, url = *purchase.url] { resume(url); });
            if (actions.retry)
                add(u"tx-retry"_s, u"tx.retryCheckout"_s, u"refresh"_s,
                    ui::Button::Variant::Secondary, true, [this, id = purchase.id] { retry(id); });
            if (actions.receipt)
                add(u"tx-receipt"_s, u"tx.receipt"_s, u"file-text"_s,
                    ui::Button::Variant::Secondary, true,
                    [this, id = purchase.id] { receipt(id); });
            buttons->addStretch(1);
            rowColumn->addLayout(buttons);
        }
        m_purchaseRows->addWidget(row);
    }
    m_purchaseRows->addStretch(1);
    m_purchasesView->refresh();
}

// The redraw replaces all purchase rows, including the button whose click may have led here.
void TransactionsPage::setBusy(const QString &purchaseId)
{
    m_busy = purchaseId;
    renderPurchases();
}

// Opens the payment address the purchase already carries. No request is made, so m_busy is not
// set, but a running action still blocks it. A returned text is the reason for a refusal; no value
// means the address was accepted.
void TransactionsPage::resume(const QString &url)
{
    if (!m_busy.isEmpty())
        return;
    if (const std::optional<QString> refusal = m_context.desktop.openExternalAddress(url))
        m_context.feedback.error(m_context.i18n.t(u"common.error"_s), *refusal);
}

// Asks the backend for a payment address, opens it and has the purchases read again. The guard
// comes before setBusy(), so a second call cannot overwrite the id of the running action.
void TransactionsPage::retry(const QString &purchaseId)
{
    if (!m_busy.isEmpty())
        return;
    setBusy(purchaseId);
    runDetached(
        m_backend->resume(purchaseId), this,
        [this](QString url) {
            setBusy({});
            if (const std::optional<QString> refusal = m_context.desktop.openExternalAddress(url))
                m_context.feedback.error(m_context.i18n.t(u"common.error"_s), *refusal);
            // Reached whether or not the desktop accepted the address, since the backend's resume
            // has succeeded either way.
            m_context.cache.invalidate(accountqueries::purchases());
        },
        [this](std::exception_ptr failure) {
            // Both outcomes must clear m_busy: if one did not, the guards would go on refusing
            // every action on this page.
            setBusy({});
            m_context.feedback.error(m_context.i18n.t(u"common.error"_s),
                                     m_context.i18n.error(ErrorInfo::from(failure)));
        });
}

// Downloads the receipt under the same busy rule as retry(). Nothing about the purchase changes,
// so the list is not invalidated, and the bool of a finished download is ignored: only a failure
// raises a message.
void TransactionsPage::receipt(const QString &purchaseId)
{
    if (!m_busy.isEmpty())
        return;
    setBusy(purchaseId);
    runDetached(
        m_backend->download(purchasePath(purchaseId) + u"/receipt"_s,
                            historyrules::receiptFileName(purchaseId)),
        this, [this](bool) { setBusy({}); },
        [this](std::exception_ptr failure) {
            setBusy({});
            m_context.feedback.error(m_context.i18n.t(u"common.error"_s),
                                     m_context.i18n.error(ErrorInfo::from(failure)));
        });
}

} // namespace orv
