/*
 * Shows the state of a job's delivery, its files and notes, and a payment card while the state is
 * "blocked". Each change of the job runs render, which throws away the content widget, builds a
 * new one and ends with renderPayment, which does the same for the card. Download progress and the
 * payer's busy state change far more often and only touch the widgets already there. The accessors
 * search the current widgets by type or object name, so those names are part of how the class
 * works, and pointers they return last until the next render.
 */
#include "jobs/detail/deliverytab.h"

#include "core/i18n/formatting.h"
#include "core/i18n/i18nprovider.h"
#include "jobs/detail/filedownloads.h"
#include "jobs/detail/jobdetailmodel.h"
#include "jobs/detail/jobfilerow.h"
#include "jobs/detail/shortfallpayer.h"
#include "jobs/detail/tabparts.h"
#include "jobs/records/jobrequests.h"
#include "shell/shellcontext.h"
#include "shell/ui/button.h"
#include "shell/ui/emptystate.h"
#include "shell/ui/livetexts.h"
#include "shell/ui/statusbadge.h"
#include "shell/ui/theme.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

using namespace Qt::StringLiterals;

namespace orv {

DeliveryTab::DeliveryTab(ScreenContext &context, JobDetailModel &model, FileDownloads &downloads,
                         ShortfallPayer &payer, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_model(model)
    , m_downloads(downloads)
    , m_payer(payer)
    , m_texts(new ui::LiveTexts(context.i18n, this))
{
    setObjectName(u"job-delivery-tab"_s);
    m_columns = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_columns->setContentsMargins(0, 0, 0, 0);
    m_columns->setSpacing(theme::kSpace4);
    // The card helper hands back its body layout through the last argument; the header below and
    // each new content widget go into it.
    m_filesCard = tabparts::card(this, u"delivery-card"_s, m_filesBody);
    auto *head = new QHBoxLayout;
    head->setSpacing(theme::kSpace2);
    m_title = tabparts::label(m_filesCard, QString(), theme::TextStyle::Heading);
    m_texts->text(m_title, u"job.tab.Delivery"_s);
    head->addWidget(m_title);
    head->addStretch(1);
    m_badge = new ui::StatusBadge(QString(), theme::Tone::Slate, m_filesCard);
    m_badge->setObjectName(u"delivery-state"_s);
    m_badge->setDot(true);
    head->addWidget(m_badge, 0, Qt::AlignVCenter);
    m_filesBody->addLayout(head);
    // The stretch of 3 stands against 2 for the payment card: side by side they share the width
    // about 60 to 40. With no payment card, this one has the whole row.
    m_columns->addWidget(m_filesCard, 3, Qt::AlignTop);

    connect(&m_model, &JobDetailModel::jobChanged, this, &DeliveryTab::render);
    // The button is looked up at each signal, because every render replaces it and it is missing
    // when nothing is blocked.
    connect(&m_payer, &ShortfallPayer::busyChanged, this, [this] {
        if (ui::Button *button = payButton())
            button->setLoading(m_payer.isBusy());
    });
    // Only the row with this id is redrawn, in place; a full render for each step of progress
    // would rebuild the whole tab.
    connect(&m_downloads, &FileDownloads::changed, this, [this](const QString &id) {
        for (JobFileRow *row : fileRows()) {
            if (row->file().ref.id == id)
                row->render(m_context.i18n, m_downloads.progress(id));
        }
    });
    m_texts->bind(this, u"render"_s, [this] { render(); });
}

// Rebuilds everything below the header. Without a job it returns early, so what was shown stays.
void DeliveryTab::render()
{
    if (!m_model.job())
        return;
    const jobs::Job &job = *m_model.job();
    const I18nProvider &i18n = m_context.i18n;
    m_badge->setText(i18n.state(job.deliveryState));
    m_badge->setTone(jobs::deliveryStateTone(job.deliveryState));

    // Deleting the widget takes it out of the layout along with its rows, labels and connections.
    // The pointer is null the first time, which delete accepts.
    delete m_content;
    m_content = new QWidget(m_filesCard);
    m_content->setObjectName(u"delivery-content"_s);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::kSpace2);
    const QList<jobs::JobFile> files = jobs::filesOfKind(job, u"delivery");
    if (files.isEmpty()) {
        // The translated delivery state is the title here, so an empty tab still says how far the
        // delivery is.
        auto *empty = new ui::EmptyState(i18n.state(job.deliveryState), i18n.t(u"job.noDelivery"_s),
                                         u"inbox"_s, m_content);
        empty->setObjectName(u"delivery-empty"_s);
        column->addWidget(empty);
    }
    for (const jobs::JobFile &file : files) {
        auto *row = new JobFileRow(file, m_content);
        // The progress is asked for at once, so a download that runs during a rebuild goes on
        // showing in its new row.
        row->render(i18n, m_downloads.progress(file.ref.id));
        connect(row, &JobFileRow::downloadClicked, &m_downloads, &FileDownloads::start);
        column->addWidget(row);
    }
    if (job.deliveryNotes) {
        column->addSpacing(theme::kSpace2);
        column->addWidget(tabparts::framedText(m_content, i18n.t(u"job.deliveryNotes"_s),
                                               *job.deliveryNotes, u"delivery-notes"_s));
    }
    m_filesBody->addWidget(m_content);
    renderPayment();
}

// Replaces the payment card, or just removes it when the delivery isn't blocked. It reads the job
// without checking it, so it may run only after render has made sure there is one.
void DeliveryTab::renderPayment()
{
    const jobs::Job &job = *m_model.job();
    if (m_payment) {
        m_columns->removeWidget(m_payment);
        delete m_payment;
        // Set to null because the early return below leaves no card, and paymentCard, paymentLines
        // and payButton tell that by this pointer.
        m_payment = nullptr;
    }
    if (job.deliveryState != u"blocked")
        return;
    const I18nProvider &i18n = m_context.i18n;
    const Language language = i18n.language();
    QVBoxLayout *body = nullptr;
    m_payment = tabparts::card(this, u"delivery-payment"_s, body);
    auto *head = new QHBoxLayout;
    head->setSpacing(theme::kSpace2);
    head->addWidget(tabparts::icon(m_payment, u"lock"_s, theme::kWarning, 20), 0, Qt::AlignTop);
    head->addWidget(
        tabparts::label(m_payment, i18n.t(u"job.afterPayment"_s), theme::TextStyle::Heading), 1);
    body->addLayout(head);
    // A missing price shows a dash. The test is for a price being there, so a price of zero is
    // still formatted as an amount.
    body->addWidget(tabparts::label(
        m_payment,
        i18n.t(u"job.agreedPrice"_s) + u": "_s
            + (job.priceUnits ? formatAmount(*job.priceUnits, job.walletKind, language) : u"—"_s),
        theme::TextStyle::Body, u"payment-line"_s));
    body->addWidget(tabparts::label(
        m_payment,
        i18n.t(u"job.balance"_s,
               {{u"amount"_s, formatAmount(job.balanceUnits, job.walletKind, language)}}),
        theme::TextStyle::Body, u"payment-line"_s));
    // The wallet kind chooses both text and icon: a euro wallet is topped up, any other kind buys
    // what is missing.
    auto *pay = new ui::Button(
        i18n.t(job.walletKind == WalletKind::Eur ? u"job.topUpMissing"_s : u"job.buyMissing"_s),
        ui::Button::Variant::Primary, m_payment);
    pay->setObjectName(u"delivery-pay"_s);
    pay->setIconName(job.walletKind == WalletKind::Eur ? u"euro"_s : u"coin"_s);
    pay->setFullWidth(true);
    // A card built while a payment is running has missed its busyChanged signal, so the state is
    // read here.
    pay->setLoading(m_payer.isBusy());
    connect(pay, &QAbstractButton::clicked, &m_payer, &ShortfallPayer::pay);
    body->addWidget(pay);
    m_columns->addWidget(m_payment, 2, Qt::AlignTop);
}

// The rows are made as direct children of the content widget, so the search need not go deeper.
// Empty before the first render.
QList<JobFileRow *> DeliveryTab::fileRows() const
{
    if (!m_content)
        return {};
    return m_content->findChildren<JobFileRow *>(QString(), Qt::FindDirectChildrenOnly);
}

QString DeliveryTab::emptyTitle() const
{
    const auto *empty =
        m_content ? m_content->findChild<ui::EmptyState *>(u"delivery-empty"_s) : nullptr;
    return empty ? empty->title() : QString();
}

// The name searched for is the one render gives to framedText with "-text" added; the two have to
// change together. Without notes the result is empty.
QString DeliveryTab::notesText() const
{
    const auto *notes =
        m_content ? m_content->findChild<QLabel *>(u"delivery-notes-text"_s) : nullptr;
    return notes ? notes->text() : QString();
}

QWidget *DeliveryTab::paymentCard() const
{
    return m_payment;
}

QStringList DeliveryTab::paymentLines() const
{
    QStringList lines;
    if (!m_payment)
        return lines;
    // Price and balance share one object name, which picks them out from the card's heading.
    for (const QLabel *label : m_payment->findChildren<QLabel *>(u"payment-line"_s))
        lines << label->text();
    return lines;
}

ui::Button *DeliveryTab::payButton() const
{
    return m_payment ? m_payment->findChild<ui::Button *>(u"delivery-pay"_s) : nullptr;
}

// Stacks the two cards below kWidthMedium and puts them side by side from that width on. The
// direction is set only when it changes, so an ordinary resize doesn't invalidate the layout
// again.
void DeliveryTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const auto direction =
        width() < theme::kWidthMedium ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    if (m_columns->direction() != direction)
        m_columns->setDirection(direction);
}

} // namespace orv
