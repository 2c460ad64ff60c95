/*
 * Shows the invoice list and runs the PDF downloads. A QueryHandle supplies the data, the
 * QueryView holds the row area and the empty state, and render() rebuilds every row whenever the
 * query changes, the language changes or a download starts or ends. Because rows are thrown away
 * each time, lasting state sits in the page: m_busy holds the ids of invoices being downloaded,
 * and new buttons take their loading state from it.
 */
#include "account/history/invoicespage.h"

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
#include "shell/shellcontext.h"
#include "shell/ui/button.h"
#include "shell/ui/card.h"
#include "shell/ui/emptystate.h"
#include "shell/ui/icon.h"
#include "shell/ui/livetexts.h"
#include "shell/ui/pageheader.h"
#include "shell/ui/queryview.h"
#include "shell/ui/statusbadge.h"
#include "shell/ui/theme.h"

#include <QtCore/QUrl>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

// Plain text format matters because labels carry server strings such as the billing name; QLabel's
// automatic detection could otherwise render markup in them.
QLabel *plainLabel(QWidget *parent, theme::TextStyle style, const QString &text = {})
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    theme::applyTextStyle(label, style);
    return label;
}

} // namespace

// A caller can supply its own backend; with none, the page makes one from the context's client and
// transfer. The context is kept by reference and must outlive the page.
InvoicesPage::InvoicesPage(ScreenContext &context, std::shared_ptr<WalletBackend> backend,
                           QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_backend(backend ? std::move(backend)
                        : std::make_shared<ServerWalletBackend>(context.api, context.transfer))
    , m_texts(new ui::LiveTexts(context.i18n, this))
{
    setObjectName(u"invoices"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::kSpace5);
    m_header = new ui::PageHeader(QString(), QString(), this);
    m_texts->bind(m_header, u"title"_s,
                  [this] { m_header->setTitle(m_context.i18n.t(u"inv.title"_s)); });
    column->addWidget(m_header);

    auto *card = new ui::Card(this);
    card->setObjectName(u"inv-card"_s);
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(ui::Card::kPadding, ui::Card::kPadding, ui::Card::kPadding,
                                   ui::Card::kPadding);
    m_view = new ui::QueryView(context.i18n, card);
    m_view->setLoadingStyle(ui::QueryView::LoadingStyle::Skeleton, 2);
    auto *empty = new ui::EmptyState(QString(), QString(), u"file-text"_s);
    m_texts->bind(empty, u"title"_s,
                  [this, empty] { empty->setTitle(m_context.i18n.t(u"inv.none"_s)); });
    m_view->setEmptyState(empty);
    // value() yields an empty list when the variant holds another type, so that case counts as
    // empty too.
    m_view->setEmptyTest(
        [](const QVariant &data) { return data.value<QList<Invoice>>().isEmpty(); });
    auto *content = new QWidget;
    m_rows = new QVBoxLayout(content);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(theme::kSpace4);
    m_view->setContent(content);
    cardColumn->addWidget(m_view);
    column->addWidget(card);
    column->addStretch(1);

    // Created after the view and m_rows because render(), which the signals below call, uses all
    // three.
    m_invoices = std::make_unique<QueryHandle>(context.cache);
    m_invoices->setQuery(accountqueries::invoices(), historyqueries::fetchInvoices(context.api));
    m_view->setHandle(m_invoices.get());
    connect(m_invoices.get(), &QueryHandle::changed, this, &InvoicesPage::render);
    // Row texts are not bound to m_texts one by one; a language change rebuilds the rows, which
    // also reformats dates and amounts.
    connect(m_texts, &ui::LiveTexts::retranslated, this, &InvoicesPage::render);
    // Draws data the handle may already have, without waiting for a change signal.
    render();
}

// Defined here, where QueryHandle is a complete type and the unique_ptr can delete it.
InvoicesPage::~InvoicesPage() = default;

void InvoicesPage::render()
{
    // takeAt() hands over the layout item but not its widget, so both need disposing of. The
    // trailing stretch is an item without a widget.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        // A row's button may be the sender of the signal that led here.
        if (QWidget *widget = item->widget()) {
            widget->hide();
            // Detaching takes the old row out of the content at once, while deleteLater() leaves
            // the object alive until control returns to the event loop.
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    // With no data the old rows stay cleared and none are added.
    if (!m_invoices->hasData())
        return;
    const I18nProvider &i18n = m_context.i18n;
    const Language language = i18n.language();
    QWidget *content = m_view->content();
    for (const Invoice &invoice : m_invoices->value<QList<Invoice>>()) {
        auto *row = new QFrame(content);
        row->setObjectName(u"inv-row"_s);
        row->setProperty("invoiceId", invoice.id);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(theme::kSpace3);
        auto *icon = new QLabel(row);
        // Rendered for the screen's pixel ratio so that the icon stays sharp on high-density
        // displays.
        icon->setPixmap(ui::Icon::pixmap(u"file-text"_s, 22, theme::colour(theme::kAccent),
                                         devicePixelRatioF()));
        line->addWidget(icon, 0, Qt::AlignTop);

        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *titleRow = new QHBoxLayout;
        titleRow->setSpacing(theme::kSpace2);
        auto *number =
            plainLabel(row, theme::TextStyle::Body,
                       invoice.number.isEmpty() ? i18n.t(u"inv.preparing"_s) : invoice.number);
        number->setObjectName(u"inv-number"_s);
        number->setFont(theme::font(theme::kFontBody, QFont::DemiBold));
        titleRow->addWidget(number);
        auto *badge = new ui::StatusBadge(i18n.state(invoice.state),
                                          historyrules::invoiceTone(invoice.state), row);
        badge->setTextFormat(Qt::PlainText);
        badge->setObjectName(u"inv-state"_s);
        titleRow->addWidget(badge);
        titleRow->addStretch(1);
        texts->addLayout(titleRow);
        auto *meta =
            plainLabel(row, theme::TextStyle::Caption,
                       invoice.billingName + u" · "_s + formatDateTime(invoice.at, language));
        meta->setWordWrap(true);
        texts->addWidget(meta);
        line->addLayout(texts, 1);

        auto *amounts = new QVBoxLayout;
        amounts->setSpacing(2);
        auto *gross =
            plainLabel(row, theme::TextStyle::Body, formatEuro(invoice.grossCents, language));
        gross->setFont(theme::font(theme::kFontBody, QFont::DemiBold));
        gross->setAlignment(Qt::AlignRight);
        amounts->addWidget(gross);
        auto *vat = plainLabel(
            row, theme::TextStyle::Caption,
            i18n.t(u"inv.vat"_s, {{u"amount"_s, formatEuro(invoice.vatCents, language)}}));
        vat->setAlignment(Qt::AlignRight);
        amounts->addWidget(vat);
        line->addLayout(amounts);

        if (historyrules::isDownloadable(invoice)) {
            auto *button =
                new ui::Button(i18n.t(u"inv.download"_s), ui::Button::Variant::Secondary, row);
            button->setObjectName(u"inv-download"_s);
            button->setIconName(u"download"_s);
            button->setButtonSize(ui::Button::Size::Small);
            // Restores the loading state on the new button, since the one that was clicked has
            // been replaced by then.
            button->setLoading(m_busy.contains(invoice.id));
            // The strings are captured by value because the list being looped over is gone by the
            // time of a click. Dereferencing fileId relies on the isDownloadable() check above.
            connect(button, &QAbstractButton::clicked, this,
                    [this, id = invoice.id, fileId = *invoice.fileId, number = invoice.number] {
                        download(id, fileId, number);
                    });
            line->addWidget(button, 0, Qt::AlignVCenter);
        }
        m_rows->addWidget(row);
    }
    // The card may be taller than its rows (the stack keeps the empty state's height).
    m_rows->addStretch(1);
    m_view->refresh();
}

// Marks the invoice busy, redraws, starts the transfer and clears the mark on success or failure.
// A repeated call for the same invoice is ignored while it runs, but different invoices can
// download side by side.
void InvoicesPage::download(const QString &invoiceId, const QString &fileId, const QString &number)
{
    if (m_busy.contains(invoiceId))
        return;
    m_busy.insert(invoiceId);
    // This replaces the very button whose click handler is running. The parameters refer to
    // strings captured in that handler and are used again below, so render() must go on deferring
    // the deletion of old rows.
    render();
    // Copies the id because it runs after this function, and its reference parameters, are gone.
    const auto finish = [this, invoiceId] {
        m_busy.remove(invoiceId);
        render();
    };
    // Percent-encoding keeps the id within one path segment: "a/b" becomes "a%2Fb". The encoded
    // bytes are plain ASCII, so the Latin-1 conversion loses nothing. The success callback ignores
    // its bool, so either value just ends the busy state.
    runDetached(
        m_backend->download(u"/files/"_s + QString::fromLatin1(QUrl::toPercentEncoding(fileId)),
                            historyrules::invoiceFileName(number)),
        this, [finish](bool) { finish(); },
        [this, finish](std::exception_ptr failure) {
            // Clears the busy mark before reporting, so the button is usable again when the
            // message appears.
            finish();
            m_context.feedback.error(m_context.i18n.t(u"common.error"_s),
                                     m_context.i18n.error(ErrorInfo::from(failure)));
        });
}

} // namespace orv
