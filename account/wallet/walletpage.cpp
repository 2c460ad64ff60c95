/*
 * Draws the wallet screen and keeps its widgets in step with a WalletModel. The constructor builds
 * the cards once; feedInputs then copies the language, catalogue, user and provider settings into
 * the model, and render writes the model's state back to the widgets. User edits go to the model,
 * whose change signal leads to render again, so the widgets hold no purchase state of their own.
 * The balance and the payment notice bypass the model: they come from the session and from the
 * address's payment parameter.
 */
#include "account/wallet/walletpage.h"

#include "account/accountqueries.h"
#include "account/wallet/walletbackend.h"
#include "account/wallet/walletmodel.h"
#include "account/wallet/walletrules.h"
#include "core/i18n/i18nprovider.h"
#include "core/query/queryhandle.h"
#include "core/session/sessionprovider.h"
#include "core/session/sessionqueries.h"
#include "core/storage/preferencestore.h"
#include "requests/catalog/catalogqueries.h"
#include "shell/feedback/feedbackprovider.h"
#include "shell/navigation.h"
#include "shell/services/desktop.h"
#include "shell/shellcontext.h"
#include "shell/ui/alertbox.h"
#include "shell/ui/button.h"
#include "shell/ui/card.h"
#include "shell/ui/cardheader.h"
#include "shell/ui/field.h"
#include "shell/ui/livetexts.h"
#include "shell/ui/loadingpanel.h"
#include "shell/ui/pageheader.h"
#include "shell/ui/theme.h"
#include "shell/ui/wraplabel.h"

#include <QtGui/QFontDatabase>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

// Measured against the page's own width in resizeEvent, not the window's.
constexpr int kTwoColumnsFrom = theme::kWidthMedium;

// Plain text is forced because QLabel otherwise guesses the format and would interpret text that
// looks like markup.
QLabel *plainLabel(QWidget *parent, theme::TextStyle style)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    theme::applyTextStyle(label, style);
    return label;
}

// Builds a translation key: "stripe" gives "wallet.stripe". A newly offered provider therefore
// needs a text under its own name.
QString providerKey(const QString &provider)
{
    return u"wallet."_s + provider;
}

QString providerIcon(const QString &provider)
{
    if (provider == u"stripe")
        return u"credit-card"_s;
    if (provider == u"paypal")
        return u"wallet"_s;
    // Any other provider gets a neutral icon, so a new name still yields a complete button.
    return u"server"_s;
}

} // namespace

// The order matters: the widgets come first, then the offer, then the catalogue query, then the
// connections, and last the first feed. feedInputs and render use both the widgets and m_catalog,
// so neither may run before these exist. Without a backend argument the page makes one that talks
// to the server.
WalletPage::WalletPage(ScreenContext &context, std::shared_ptr<WalletBackend> backend,
                       QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_backend(backend ? std::move(backend)
                        : std::make_shared<ServerWalletBackend>(context.api, context.transfer))
    , m_model(new WalletModel(m_backend, {}, this))
    , m_texts(new ui::LiveTexts(context.i18n, this))
{
    setObjectName(u"wallet"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::kSpace5);

    m_header = new ui::PageHeader(QString(), QString(), this);
    m_header->setObjectName(u"wallet-header"_s);
    column->addWidget(m_header);

    m_paymentNotice = new ui::AlertBox(ui::AlertBox::Tone::Success, QString(), this);
    m_paymentNotice->setObjectName(u"wallet-payment-notice"_s);
    m_paymentNotice->hide();
    column->addWidget(m_paymentNotice);

    m_loading = new ui::LoadingPanel(QString(), this);
    m_loading->setObjectName(u"wallet-loading"_s);
    column->addWidget(m_loading);

    m_columns = new QWidget(this);
    m_columnsLayout = new QBoxLayout(QBoxLayout::LeftToRight, m_columns);
    m_columnsLayout->setContentsMargins(0, 0, 0, 0);
    m_columnsLayout->setSpacing(theme::kSpace5);
    // Stretch factors 3 and 2 give the purchase card the larger share of a wide page. Top
    // alignment keeps it at its natural height when the right column is taller.
    m_columnsLayout->addWidget(buildPurchaseCard(), 3, Qt::AlignTop);
    auto *right = new QWidget(m_columns);
    auto *rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->setSpacing(theme::kSpace5);
    rightColumn->addWidget(buildBalanceCard());
    rightColumn->addWidget(buildSummaryCard());
    // Takes up the spare height, so the balance and summary cards stay at the top and are not
    // pulled apart.
    rightColumn->addStretch(1);
    m_columnsLayout->addWidget(right, 2);
    column->addWidget(m_columns);
    column->addStretch(1);

    // The offer travels only with the navigation that opened the screen.
    m_model->setOffer(
        ShortfallOffer::fromVariant(context.navigation.state().value(kShortfallOfferState)));

    // Must exist before the first feedInputs or render, since both dereference it without a check.
    m_catalog = std::make_unique<QueryHandle>(context.cache);
    QueryOptions options;
    options.staleTimeMs = catalogqueries::kCatalogFreshMs;
    m_catalog->setQuery(catalogqueries::general(), catalogqueries::fetchGeneral(context.api),
                        options);
    connect(m_catalog.get(), &QueryHandle::changed, this, &WalletPage::feedInputs);
    connect(&context.session, &SessionProvider::changed, this, &WalletPage::feedInputs);
    connect(&context.i18n, &I18nProvider::languageChanged, this, &WalletPage::feedInputs);
    // Connected after setOffer has run, so the signal from setting the offer cannot call render
    // while m_catalog is still null.
    connect(m_model, &WalletModel::changed, this, &WalletPage::render);
    connect(m_texts, &ui::LiveTexts::retranslated, this, &WalletPage::render);
    connect(&context.navigation, &Navigation::changed, this, [this] {
        // Navigation also reports moves to other screens. Without the path check, their query
        // would be read as this screen's payment result and could change the notice.
        if (m_context.navigation.current().path == u"/wallet")
            followPaymentParameter();
    });

    // The balance may have moved since it was last read (a payment in the browser).
    context.cache.invalidate(sessionqueries::me());
    // Stored before the first render so that the notice shows at once. followPaymentParameter
    // later acts on a difference from this value; the balance was already invalidated just above.
    m_paymentParameter = context.navigation.current().queryValue(u"payment"_s);
    feedInputs();
    render();
}

WalletPage::~WalletPage() = default;

QWidget *WalletPage::buildPurchaseCard()
{
    auto *card = new ui::Card(m_columns);
    card->setObjectName(u"wallet-purchase"_s);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(ui::Card::kPadding, ui::Card::kPadding, ui::Card::kPadding,
                               ui::Card::kPadding);
    column->setSpacing(theme::kSpace4);

    m_purchaseHeader = new ui::CardHeader(QString(), QString(), card);
    m_purchaseHeader->setIconName(u"wallet"_s);
    column->addWidget(m_purchaseHeader);

    m_amount = new QLineEdit(card);
    m_amount->setObjectName(u"wallet-amount"_s);
    m_amount->setFont(theme::font(theme::kFontDisplay, QFont::DemiBold));
    m_amount->setMinimumHeight(56);
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_amountField = new ui::Field(QString(), m_amount, card);
    column->addWidget(m_amountField);
    // textEdited fires for the user's typing but not for setText. render can therefore write the
    // model's text into the field without it coming back as an edit, which would mark the amount
    // as changed by the user.
    connect(m_amount, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_model->editAmount(text); });

    m_presetsBox = new QWidget(card);
    m_presetsBox->setObjectName(u"wallet-presets"_s);
    auto *presetsColumn = new QVBoxLayout(m_presetsBox);
    presetsColumn->setContentsMargins(0, 0, 0, 0);
    presetsColumn->setSpacing(theme::kSpace2);
    auto *presetsCaption = plainLabel(m_presetsBox, theme::TextStyle::Caption);
    m_texts->text(presetsCaption, u"wallet.presets"_s);
    presetsColumn->addWidget(presetsCaption);
    m_presetsRow = new QHBoxLayout;
    m_presetsRow->setSpacing(theme::kSpace2);
    // The stretch stays the last item of the row and keeps the buttons to the left. renderPresets
    // relies on it when it inserts at count() - 1; the provider row is built the same way.
    m_presetsRow->addStretch(1);
    presetsColumn->addLayout(m_presetsRow);
    column->addWidget(m_presetsBox);

    m_providersBox = new QWidget(card);
    m_providersBox->setObjectName(u"wallet-providers"_s);
    auto *providersColumn = new QVBoxLayout(m_providersBox);
    providersColumn->setContentsMargins(0, 0, 0, 0);
    providersColumn->setSpacing(theme::kSpace2);
    auto *providersCaption = plainLabel(m_providersBox, theme::TextStyle::Caption);
    m_texts->text(providersCaption, u"wallet.provider"_s);
    providersColumn->addWidget(providersCaption);
    m_providersRow = new QHBoxLayout;
    m_providersRow->setSpacing(theme::kSpace2);
    m_providersRow->addStretch(1);
    providersColumn->addLayout(m_providersRow);
    m_noProviders = new ui::AlertBox(ui::AlertBox::Tone::Warning, QString(), m_providersBox);
    m_noProviders->setObjectName(u"wallet-no-providers"_s);
    m_texts->bind(m_noProviders, u"text"_s,
                  [this] { m_noProviders->setText(m_context.i18n.t(u"wallet.noProviders"_s)); });
    providersColumn->addWidget(m_noProviders);
    column->addWidget(m_providersBox);

    m_promo = new QLineEdit(card);
    m_promo->setObjectName(u"wallet-promo"_s);
    // Typed or pasted text is cut to 64 characters by the field itself, before the model receives
    // it.
    m_promo->setMaxLength(64);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The system's fixed font brings its own size, so the size is set to match the body text.
    fixed.setPixelSize(theme::kFontBody);
    m_promo->setFont(fixed);
    m_promoField = new ui::Field(QString(), m_promo, card);
    column->addWidget(m_promoField);
    connect(m_promo, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_model->editPromoCode(text); });

    m_error = new ui::AlertBox(ui::AlertBox::Tone::Error, QString(), card);
    m_error->setObjectName(u"wallet-error"_s);
    m_error->hide();
    column->addWidget(m_error);

    m_calculate = new ui::Button(QString(), ui::Button::Variant::Primary, card);
    m_calculate->setObjectName(u"wallet-calculate"_s);
    m_calculate->setFullWidth(true);
    m_calculate->setButtonSize(ui::Button::Size::Large);
    m_texts->text(m_calculate, u"wallet.calculate"_s);
    connect(m_calculate, &QAbstractButton::clicked, m_model, &WalletModel::calculate);
    // Enter in the amount field takes the same path as the button. calculate returns at once while
    // a request runs, so pressing both sends one checkout.
    connect(m_amount, &QLineEdit::returnPressed, m_model, &WalletModel::calculate);
    column->addWidget(m_calculate);
    return card;
}

QWidget *WalletPage::buildBalanceCard()
{
    auto *card = new ui::Card(m_columns);
    card->setObjectName(u"wallet-balance"_s);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(ui::Card::kPadding, ui::Card::kPadding, ui::Card::kPadding,
                               ui::Card::kPadding);
    column->setSpacing(theme::kSpace2);
    auto *caption = plainLabel(card, theme::TextStyle::Muted);
    m_texts->text(caption, u"wallet.current"_s);
    column->addWidget(caption);
    m_balance = plainLabel(card, theme::TextStyle::Display);
    m_balance->setObjectName(u"wallet-balance-amount"_s);
    column->addWidget(m_balance);
    return card;
}

// Builds the card with empty value labels and leaves it hidden; renderSummary fills and shows it
// once the model has a summary. The label pairs are created once and reused, so a new summary
// changes texts and visibility but creates no widgets.
QWidget *WalletPage::buildSummaryCard()
{
    m_summary = new ui::Card(m_columns);
    m_summary->setObjectName(u"wallet-summary"_s);
    auto *column = new QVBoxLayout(m_summary);
    column->setContentsMargins(ui::Card::kPadding, ui::Card::kPadding, ui::Card::kPadding,
                               ui::Card::kPadding);
    column->setSpacing(theme::kSpace3);
    auto *title = plainLabel(m_summary, theme::TextStyle::Heading);
    m_texts->text(title, u"wallet.summary"_s);
    column->addWidget(title);
    m_summaryGrid = new QGridLayout;
    m_summaryGrid->setHorizontalSpacing(theme::kSpace4);
    m_summaryGrid->setVerticalSpacing(theme::kSpace2);
    m_summaryGrid->setColumnStretch(0, 1);
    // Four pairs match the most lines renderSummary can produce: regular price, discount, wallet
    // credit and bonus. Its loop runs over these pairs, so a fifth line would not appear unless
    // this count grows too.
    for (int row = 0; row < 4; ++row) {
        auto *caption = plainLabel(m_summary, theme::TextStyle::Secondary);
        auto *value = plainLabel(m_summary, theme::TextStyle::Body);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_summaryGrid->addWidget(caption, row, 0);
        m_summaryGrid->addWidget(value, row, 1);
        m_summaryRows.append(qMakePair(caption, value));
    }
    column->addLayout(m_summaryGrid);
    auto *rule = new QFrame(m_summary);
    rule->setFrameShape(QFrame::HLine);
    rule->setFixedHeight(1);
    rule->setStyleSheet(u"background:#1A2433;border:none"_s);
    column->addWidget(rule);
    auto *totalRow = new QHBoxLayout;
    m_totalCaption = plainLabel(m_summary, theme::TextStyle::Heading);
    m_texts->text(m_totalCaption, u"wallet.totalToPay"_s);
    m_total = plainLabel(m_summary, theme::TextStyle::Title);
    m_total->setObjectName(u"wallet-total"_s);
    m_total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    totalRow->addWidget(m_totalCaption, 1);
    totalRow->addWidget(m_total);
    column->addLayout(totalRow);

    m_pay = new ui::Button(QString(), ui::Button::Variant::Primary, m_summary);
    m_pay->setObjectName(u"wallet-pay"_s);
    m_pay->setIconName(u"external-link"_s);
    m_pay->setFullWidth(true);
    m_texts->text(m_pay, u"wallet.pay"_s);
    connect(m_pay, &QAbstractButton::clicked, this, &WalletPage::payNow);
    column->addWidget(m_pay);
    m_paid = new ui::Button(QString(), ui::Button::Variant::Secondary, m_summary);
    m_paid->setObjectName(u"wallet-paid"_s);
    m_paid->setFullWidth(true);
    m_texts->text(m_paid, u"wallet.paidRefresh"_s);
    connect(m_paid, &QAbstractButton::clicked, this, &WalletPage::paymentCompleted);
    column->addWidget(m_paid);
    auto *note = new ui::WrapLabel(m_summary);
    note->setTextFormat(Qt::PlainText);
    theme::applyTextStyle(note, theme::TextStyle::Caption);
    m_texts->text(note, u"wallet.verifiedNotice"_s);
    column->addWidget(note);
    m_summary->hide();
    return m_summary;
}

// Converting the pointer to QWidget needs the full definition of ui::Field, which is included
// here.
QWidget *WalletPage::promoField() const
{
    return m_promoField;
}

QWidget *WalletPage::summaryCard() const
{
    return m_summary;
}

// Sends every input again whichever source changed. That costs little, because the model's setters
// return early on equal values. A setter that does see a change emits, and so renders, by itself;
// the render at the end is still needed for what the model does not hold, such as a new balance
// from the session.
void WalletPage::feedInputs()
{
    m_model->setLanguage(m_context.i18n.language());
    if (m_catalog->hasData()) {
        const Catalog catalog = m_catalog->value<Catalog>();
        WalletModel::CatalogFacts facts;
        // The kind is copied only when the catalogue carries one. Otherwise it stays empty and the
        // model falls back to the user's kind instead of taking a default for a real answer.
        if (catalog.hasWalletKind)
            facts.walletKind = catalog.walletKind;
        facts.minimumPurchaseUnits = catalog.minimumPurchaseUnits;
        facts.centsPerCredit = catalog.centsPerCredit;
        m_model->setCatalog(facts);
    } else {
        // Without a catalogue the model's minimum is 0, so an amount the user has not touched,
        // with no offer, becomes empty.
        m_model->setCatalog(std::nullopt);
    }
    const std::optional<Me> me = m_context.session.me();
    // With nobody signed in there is no user kind; if neither offer nor catalogue names one, the
    // model settles on credits.
    m_model->setUserWalletKind(me ? std::optional<WalletKind>(me->walletKind) : std::nullopt);
    m_model->setProviderSources(m_context.session.config().paymentProviders,
                                m_context.prefs.serverBase());
    render();
}

// Handles the return from the payment page while this screen is already open. Going from no
// parameter to "return" invalidates the balance and shows the notice; a second signal with
// "return" does nothing; losing the parameter hides the notice again. The comparison keeps
// unrelated navigation signals from causing another read of the balance.
void WalletPage::followPaymentParameter()
{
    const QString parameter = m_context.navigation.current().queryValue(u"payment"_s);
    if (parameter == m_paymentParameter)
        return;
    m_paymentParameter = parameter;
    m_context.cache.invalidate(sessionqueries::me());
    render();
}

QString WalletPage::titleText() const
{
    // An offer decides the title before the wallet kind is looked at, because completing a
    // shortfall reads the same in euros and credits.
    if (m_model->offer())
        return m_context.i18n.t(u"wallet.completeTitle"_s);
    return m_context.i18n.t(m_model->walletKind() == WalletKind::Eur ? u"wallet.topUpTitle"_s
                                                                     : u"wallet.buyTitle"_s);
}

QString WalletPage::subtitleText() const
{
    // The price of a credit is known only from the catalogue, so until that is loaded a credit
    // wallet shows the general text as well.
    if (m_model->walletKind() == WalletKind::Credits && m_model->catalog())
        return m_context.i18n.t(u"wallet.creditValue"_s,
                                {{u"price"_s, formatEuro(m_model->catalog()->centsPerCredit,
                                                         m_context.i18n.language())}});
    return m_context.i18n.t(u"wallet.topUpText"_s);
}

QString WalletPage::cardSubtitleText() const
{
    const Language language = m_context.i18n.language();
    // With an offer the amount is fixed, so the expiry date takes the place of the minimum, which
    // would tell the user nothing.
    if (const std::optional<ShortfallOffer> &offer = m_model->offer())
        return m_context.i18n.t(u"wallet.offerExpires"_s,
                                {{u"date"_s, formatDateTime(offer->expiresAt, language)}});
    const WalletKind kind = m_model->walletKind();
    return m_context.i18n.t(kind == WalletKind::Eur ? u"wallet.minimumEur"_s
                                                    : u"wallet.minimumCredits"_s,
                            {{u"amount"_s, formatAmount(m_model->minimumUnits(), kind, language)}});
}

// Writes the whole screen from the current state, whatever changed. It can run at any time after
// construction and often several times for one event, so every step has to give the same result
// when repeated. Widgets that would lose something by being rewritten, such as the cursor position
// or the buttons, are compared first and touched only on a difference.
void WalletPage::render()
{
    const I18nProvider &i18n = m_context.i18n;
    // The loading panel replaces the cards only while there is nothing to show yet. A refresh over
    // existing data leaves the cards, and what was typed in them, in view. With no data and no
    // load running, the cards appear and the model works without a catalogue.
    const bool firstLoad = !m_catalog->hasData() && m_catalog->isLoading();
    m_loading->setText(i18n.t(u"common.loading"_s));
    m_loading->setVisible(firstLoad);
    m_columns->setVisible(!firstLoad);

    m_header->setTitle(titleText());
    m_header->setSubtitle(subtitleText());

    // The parameter picks a message and nothing more: the balance shown still comes from the
    // session. Any value other than these two hides the notice.
    if (m_paymentParameter == u"return") {
        m_paymentNotice->setTone(ui::AlertBox::Tone::Success);
        m_paymentNotice->setText(i18n.t(u"wallet.paymentReturn"_s));
        m_paymentNotice->show();
    } else if (m_paymentParameter == u"cancel") {
        m_paymentNotice->setTone(ui::AlertBox::Tone::Warning);
        m_paymentNotice->setText(i18n.t(u"wallet.paymentCancel"_s));
        m_paymentNotice->show();
    } else {
        m_paymentNotice->hide();
    }

    m_purchaseHeader->setTitle(titleText());
    m_purchaseHeader->setSubtitle(cardSubtitleText());

    const bool offer = m_model->offer().has_value();
    m_amountField->setLabel(i18n.t(m_model->walletKind() == WalletKind::Eur
                                       ? u"wallet.amountEur"_s
                                       : u"wallet.quantityCredits"_s));
    if (m_amount->text() != m_model->amountText()) {
        // Only the model's own value replaces the field: what the user types is already there.
        const int cursor = m_amount->cursorPosition();
        m_amount->setText(m_model->amountText());
        // setText moves the cursor to the end, so the old position is put back, limited to the new
        // length: position 6 in a text that is now 4 characters long becomes 4.
        m_amount->setCursorPosition(std::min<int>(cursor, m_amount->text().size()));
    }
    // Matches the model, which ignores amount edits while there is an offer. An editable field
    // would show typing that the next render takes back.
    m_amount->setReadOnly(offer);
    m_presetsBox->setVisible(!offer);
    renderPresets();
    renderProviders();

    m_promoField->setVisible(!offer);
    m_promoField->setLabel(i18n.t(u"wallet.promo"_s) + u" ("_s + i18n.t(u"common.optional"_s)
                           + u")"_s);
    // The model stores a normalized code, so the field can differ from it right after a keystroke.
    // Restoring the cursor lets the user go on typing in the middle: after position 2 the next
    // character still goes in at 2, not at the end.
    if (m_promo->text() != m_model->promoCode()) {
        const int cursor = m_promo->cursorPosition();
        m_promo->setText(m_model->promoCode());
        m_promo->setCursorPosition(std::min<int>(cursor, m_promo->text().size()));
    }

    // At most one of the two is set, since calculate clears one when it sets the other. With
    // neither, the old text stays in the box, which is then hidden.
    if (!m_model->errorKey().isEmpty())
        m_error->setText(i18n.t(m_model->errorKey()));
    else if (m_model->error())
        m_error->setText(i18n.error(*m_model->error()));
    m_error->setVisible(m_model->hasError());
    m_calculate->setLoading(m_model->isBusy());

    const std::optional<Me> me = m_context.session.me();
    if (me) {
        // Formatted in the kind of the user's own wallet, not the model's kind, which an offer or
        // the catalogue may override.
        m_balance->setText(formatAmount(me->balanceUnits, me->walletKind, i18n.language()));
        theme::setTextColour(m_balance,
                             me->balanceUnits < 0 ? theme::kDanger : theme::kTextPrimary);
    } else {
        // A dash stands for an unknown balance; a zero would read as an empty wallet.
        m_balance->setText(u"—"_s);
    }
    renderSummary();
}

// Rebuilds the buttons only when the list of amounts differs, and otherwise just updates labels
// and highlight. This matters for more than speed: a click reaches pickPreset, the model emits,
// and render runs before the click handler returns. Rebuilding every time would delete the button
// whose signal is still being delivered. A pick changes the amount but not the list, so it takes
// the update path.
void WalletPage::renderPresets()
{
    const QList<qint64> presets = m_model->presets();
    const WalletKind kind = m_model->walletKind();
    if (presets != m_shownPresets) {
        for (ui::Button *button : std::as_const(m_presetButtons))
            delete button;
        m_presetButtons.clear();
        m_shownPresets = presets;
        for (const qint64 units : presets) {
            auto *button = new ui::Button(QString(), ui::Button::Variant::Secondary, m_presetsBox);
            button->setObjectName(u"wallet-preset-"_s + QString::number(units));
            button->setButtonSize(ui::Button::Size::Small);
            connect(button, &QAbstractButton::clicked, this,
                    [this, units] { m_model->pickPreset(units); });
            // The last item is the stretch, so this inserts just before it. With the stretch alone
            // the count is 1 and the first button goes to index 0, the next to index 1, which
            // keeps the order of the list.
            m_presetsRow->insertWidget(m_presetsRow->count() - 1, button);
            m_presetButtons.append(button);
        }
    }
    const std::optional<qint64> parsed = m_model->parsedUnits();
    for (qsizetype i = 0; i < m_presetButtons.size(); ++i) {
        ui::Button *button = m_presetButtons.at(i);
        const qint64 units = m_shownPresets.at(i);
        // The labels are set on every pass, because a change of language or wallet kind can leave
        // the amounts equal while their formatting differs.
        button->setText(formatAmount(units, kind, m_context.i18n.language()));
        // Compares the parsed amount, not the text, so typing a preset's value highlights its
        // button too. An amount that does not parse is an empty optional, equals no preset and
        // highlights none.
        button->setVariant(parsed == units ? ui::Button::Variant::Primary
                                           : ui::Button::Variant::Secondary);
    }
}

// Follows the same scheme as renderPresets. chooseProvider does not alter the list of offered
// providers, so a click never deletes the button it came from.
void WalletPage::renderProviders()
{
    const QStringList providers = m_model->providers();
    if (providers != m_shownProviders) {
        for (ui::Button *button : std::as_const(m_providerButtons))
            delete button;
        m_providerButtons.clear();
        m_shownProviders = providers;
        for (const QString &provider : providers) {
            auto *button =
                new ui::Button(QString(), ui::Button::Variant::Secondary, m_providersBox);
            button->setObjectName(u"wallet-provider-"_s + provider);
            button->setIconName(providerIcon(provider));
            connect(button, &QAbstractButton::clicked, this,
                    [this, provider] { m_model->chooseProvider(provider); });
            m_providersRow->insertWidget(m_providersRow->count() - 1, button);
            m_providerButtons.append(button);
        }
    }
    // The highlight follows the provider calculate would send, which need not be the one last
    // chosen if the offered list has changed since.
    const std::optional<QString> effective = m_model->effectiveProvider();
    for (qsizetype i = 0; i < m_providerButtons.size(); ++i) {
        ui::Button *button = m_providerButtons.at(i);
        const QString &provider = m_shownProviders.at(i);
        button->setText(m_context.i18n.t(providerKey(provider)));
        button->setVariant(effective == provider ? ui::Button::Variant::Primary
                                                 : ui::Button::Variant::Secondary);
    }
    m_noProviders->setVisible(providers.isEmpty());
}

// Reads back the caption and value texts as displayed, with the total as the last pair. It returns
// nothing while the card is hidden.
QList<QPair<QString, QString>> WalletPage::summaryRows() const
{
    QList<QPair<QString, QString>> rows;
    // Asks whether the card would be visible if the page were, so the answer also holds while the
    // page itself is not on screen. It is false too when the columns are hidden during the first
    // load. The cast is there because isVisibleTo takes a non-const widget, which it does not
    // change.
    if (!m_summary->isVisibleTo(const_cast<WalletPage *>(this)))
        return rows;
    for (const auto &[caption, value] : m_summaryRows) {
        // An empty caption marks a pair that renderSummary left unused.
        if (!caption->text().isEmpty())
            rows.append({caption->text(), value->text()});
    }
    rows.append({m_totalCaption->text(), m_total->text()});
    return rows;
}

// Collects the lines that apply, then spreads them over the fixed label pairs from the top. With a
// discount of 200 cents and no bonus there are three lines: price, discount and credit fill pairs
// 0 to 2, and pair 3 is emptied and hidden.
void WalletPage::renderSummary()
{
    const std::optional<CheckoutSummary> &summary = m_model->summary();
    // Without a summary the labels keep their old texts behind the hidden card, which is why
    // summaryRows checks visibility before reading them.
    m_summary->setVisible(summary.has_value());
    if (!summary)
        return;
    const I18nProvider &i18n = m_context.i18n;
    const Language language = i18n.language();
    QList<QPair<QString, QString>> rows;
    rows.append({i18n.t(u"wallet.regularPrice"_s), formatEuro(summary->normalCents, language)});
    // The discount arrives as a positive number of cents, so the minus sign is added here for
    // display. A zero discount gets no line.
    if (summary->discountCents > 0)
        rows.append({i18n.t(u"wallet.discount"_s),
                     u"\u2212 "_s + formatEuro(summary->discountCents, language)});
    rows.append({i18n.t(u"wallet.walletCredit"_s),
                 formatAmount(summary->units, summary->walletKind, language)});
    if (summary->bonusUnits > 0)
        rows.append({i18n.t(u"wallet.bonus"_s),
                     u"+ "_s + formatAmount(summary->bonusUnits, summary->walletKind, language)});
    // Rows keep their place in the grid; an absent one is an empty, hidden pair.
    for (qsizetype i = 0; i < m_summaryRows.size(); ++i) {
        const auto &[caption, value] = m_summaryRows.at(i);
        const bool shown = i < rows.size();
        caption->setText(shown ? rows.at(i).first : QString());
        value->setText(shown ? rows.at(i).second : QString());
        caption->setVisible(shown);
        value->setVisible(shown);
    }
    // The total is the server's figure and is not recomputed from the lines above.
    m_total->setText(formatEuro(summary->finalCents, language));
    // A summary can come without a payment address; there is then nothing to open and payNow would
    // return without doing anything.
    m_pay->setEnabled(summary->url.has_value());
}

// Opens the payment page outside the program and leaves the model as it is, so the summary stays
// and the page can be opened again.
void WalletPage::payNow()
{
    const std::optional<CheckoutSummary> &summary = m_model->summary();
    if (!summary || !summary->url)
        return;
    // The result is a reason for refusal: an empty optional means the address was accepted, and a
    // text is shown to the user as the error.
    if (const std::optional<QString> refusal = m_context.desktop.openExternalAddress(*summary->url))
        m_context.feedback.error(m_context.i18n.t(u"common.error"_s), *refusal);
}

// Runs when the user says the payment is done; nothing here checks that it is. The balance,
// purchases and ledger are invalidated before the navigation, so the transactions screen does not
// start from entries still counted as fresh. The model takes a new key, which makes the next
// calculation a purchase of its own.
void WalletPage::paymentCompleted()
{
    m_context.cache.invalidate(sessionqueries::me());
    m_context.cache.invalidate(accountqueries::purchases());
    m_context.cache.invalidate(accountqueries::ledger());
    m_model->paymentCompleted();
    m_context.navigation.go(u"/transactions"_s);
}

void WalletPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A page exactly kTwoColumnsFrom wide gets two columns; one pixel less stacks them, with the
    // purchase card on top.
    const auto direction = event->size().width() >= kTwoColumnsFrom ? QBoxLayout::LeftToRight
                                                                    : QBoxLayout::TopToBottom;
    // Setting the direction invalidates the layout, so it is done only when the threshold is
    // crossed and not on every step of a window drag.
    if (m_columnsLayout->direction() != direction)
        m_columnsLayout->setDirection(direction);
}

} // namespace orv
