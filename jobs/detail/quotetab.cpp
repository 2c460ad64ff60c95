#include "jobs/detail/quotetab.h"

#include "core/i18n/formatting.h"
#include "core/i18n/i18nprovider.h"
#include "jobs/detail/jobdetailmodel.h"
#include "jobs/detail/quoteactions.h"
#include "jobs/detail/tabparts.h"
#include "jobs/records/jobrequests.h"
#include "shell/shellcontext.h"
#include "shell/ui/alertbox.h"
#include "shell/ui/button.h"
#include "shell/ui/emptystate.h"
#include "shell/ui/livetexts.h"
#include "shell/ui/statusbadge.h"
#include "shell/ui/theme.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

// One "name … amount" row; the name side may carry a badge.
QWidget *amountRow(QWidget *parent, const QString &name, const QString &amount,
                   QWidget *badge = nullptr)
{
    auto *row = new QWidget(parent);
    row->setObjectName(u"price-line"_s);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(theme::kSpace2);
    QLabel *nameLabel = tabparts::label(row, name, theme::TextStyle::Body, u"price-line-name"_s);
    line->addWidget(nameLabel, 1);
    if (badge) {
        badge->setParent(row);
        line->addWidget(badge, 0, Qt::AlignVCenter);
    }
    QLabel *value = tabparts::label(row, amount, theme::TextStyle::Body, u"price-line-amount"_s);
    value->setWordWrap(false);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(value, 0);
    return row;
}

QString rowText(const QWidget *row)
{
    const auto *name = row->findChild<QLabel *>(u"price-line-name"_s);
    const auto *amount = row->findChild<QLabel *>(u"price-line-amount"_s);
    return (name ? name->text() : QString()) + u" = "_s + (amount ? amount->text() : QString());
}

} // namespace

QuoteTab::QuoteTab(ScreenContext &context, JobDetailModel &model, QuoteActions &actions,
                   QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_model(model)
    , m_actions(actions)
    , m_texts(new ui::LiveTexts(context.i18n, this))
{
    setObjectName(u"job-quote-tab"_s);
    m_columns = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_columns->setContentsMargins(0, 0, 0, 0);
    m_columns->setSpacing(theme::kSpace4);
    m_priceCard = tabparts::card(this, u"quote-price-card"_s, m_priceBody);
    m_versions = new QWidget(this);
    m_versions->setObjectName(u"quote-versions"_s);
    m_versionList = new QVBoxLayout(m_versions);
    m_versionList->setContentsMargins(0, 0, 0, 0);
    m_versionList->setSpacing(theme::kSpace4);
    m_columns->addWidget(m_priceCard, 1, Qt::AlignTop);
    m_columns->addWidget(m_versions, 1, Qt::AlignTop);

    connect(&m_model, &JobDetailModel::jobChanged, this, &QuoteTab::render);
    connect(&m_model, &JobDetailModel::modesChanged, this, &QuoteTab::renderPrice);
    connect(&m_actions, &QuoteActions::busyChanged, this, &QuoteTab::renderVersions);
    m_texts->bind(this, u"render"_s, [this] { render(); });
}

void QuoteTab::render()
{
    renderPrice();
    renderVersions();
}

void QuoteTab::renderPrice()
{
    if (!m_model.job())
        return;
    const jobs::Job &job = *m_model.job();
    const I18nProvider &i18n = m_context.i18n;
    const Language language = i18n.language();
    delete m_priceContent;
    m_priceContent = new QWidget(m_priceCard);
    auto *column = new QVBoxLayout(m_priceContent);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::kSpace3);

    column->addWidget(
        tabparts::label(m_priceContent, i18n.t(u"job.agreedPrice"_s), theme::TextStyle::Muted));
    const std::optional<qint64> agreed = jobs::agreedPriceUnits(job);
    column->addWidget(tabparts::label(
        m_priceContent, agreed ? formatAmount(*agreed, job.walletKind, language) : u"—"_s,
        theme::TextStyle::Display, u"quote-agreed-price"_s));

    const QString notice = jobs::quoteNoticeKey(job);
    if (notice == u"job.quoteToAccept") {
        auto *alert = new ui::AlertBox(ui::AlertBox::Tone::Warning, i18n.t(notice), m_priceContent);
        alert->setObjectName(u"quote-notice"_s);
        column->addWidget(alert);
    } else if (!notice.isEmpty()) {
        column->addWidget(tabparts::label(m_priceContent, i18n.t(notice),
                                          theme::TextStyle::Secondary, u"quote-notice"_s));
    }

    if (job.price) {
        const WalletKind kind = jobs::priceLinesKind(job);
        const QHash<OperationId, WorkMode> modes = m_model.modes();
        for (const PriceLine &line : job.price->lines) {
            ui::StatusBadge *badge = nullptr;
            if (const std::optional<WorkMode> mode = lineMode(line, modes)) {
                const bool realtime = *mode == WorkMode::Realtime;
                badge =
                    new ui::StatusBadge(i18n.t(realtime ? u"mode.realtime"_s : u"mode.remote"_s),
                                        realtime ? theme::Tone::Cyan : theme::Tone::Violet);
                badge->setObjectName(u"price-line-mode"_s);
            }
            column->addWidget(amountRow(m_priceContent, line.name,
                                        formatAmount(line.units, kind, language), badge));
        }
        if (job.price->savingUnits > 0) {
            QLabel *savings = tabparts::label(
                m_priceContent,
                i18n.t(u"job.catalogSavings"_s,
                       {{u"amount"_s, formatAmount(job.price->savingUnits, kind, language)}}),
                theme::TextStyle::Secondary, u"quote-savings"_s);
            theme::setTextColour(savings, theme::kSuccess);
            column->addWidget(savings);
        }
    }
    m_priceBody->insertWidget(0, m_priceContent);
}

void QuoteTab::renderVersions()
{
    if (!m_model.job())
        return;
    const jobs::Job &job = *m_model.job();
    const I18nProvider &i18n = m_context.i18n;
    const Language language = i18n.language();
    while (QLayoutItem *item = m_versionList->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }

    if (job.quotes.isEmpty()) {
        QVBoxLayout *body = nullptr;
        QWidget *card = tabparts::card(m_versions, u"quote-empty-card"_s, body);
        auto *empty = new ui::EmptyState(i18n.t(u"job.noQuotes"_s), {}, u"file-text"_s, card);
        empty->setObjectName(u"quote-empty"_s);
        body->addWidget(empty);
        m_versionList->addWidget(card);
        return;
    }

    const std::optional<QuoteActions::Busy> &busy = m_actions.busy();
    for (const jobs::QuoteVersion &quote : job.quotes) {
        QVBoxLayout *body = nullptr;
        QWidget *card = tabparts::card(m_versions, u"quote-version"_s, body);
        card->setProperty("version", quote.version);

        auto *head = new QHBoxLayout;
        head->setSpacing(theme::kSpace2);
        head->addWidget(tabparts::label(
            card, i18n.t(u"job.quoteVersion"_s, {{u"version"_s, QString::number(quote.version)}}),
            theme::TextStyle::Heading));
        auto *badge =
            new ui::StatusBadge(i18n.state(quote.state), jobs::quoteStateTone(quote.state), card);
        badge->setObjectName(u"quote-state"_s);
        head->addWidget(badge, 0, Qt::AlignVCenter);
        head->addStretch(1);
        QLabel *amount =
            tabparts::label(card, formatAmount(quote.units, quote.walletKind, language),
                            theme::TextStyle::Heading, u"quote-amount"_s);
        amount->setWordWrap(false);
        head->addWidget(amount);
        body->addLayout(head);

        if (!quote.note.isEmpty())
            body->addWidget(tabparts::label(card, i18n.event(quote.note),
                                            theme::TextStyle::Secondary, u"quote-note"_s));
        if (!quote.expiresAt.isEmpty())
            body->addWidget(tabparts::label(
                card,
                i18n.t(u"job.expires"_s, {{u"date"_s, formatDateTime(quote.expiresAt, language)}}),
                theme::TextStyle::Muted, u"quote-expires"_s));
        for (const jobs::QuoteLine &line : quote.lines)
            body->addWidget(
                amountRow(card, line.name, formatAmount(line.units, quote.walletKind, language)));

        if (jobs::takesQuoteAnswer(job, quote)) {
            auto *buttons = new QHBoxLayout;
            buttons->setSpacing(theme::kSpace2);
            buttons->addStretch(1);
            auto *decline =
                new ui::Button(i18n.t(u"job.declineQuote"_s), ui::Button::Variant::Danger, card);
            decline->setObjectName(u"quote-decline"_s);
            auto *accept =
                new ui::Button(i18n.t(u"job.acceptQuote"_s), ui::Button::Variant::Success, card);
            accept->setObjectName(u"quote-accept"_s);
            accept->setIconName(u"check"_s);
            const qint64 version = quote.version;
            accept->setLoading(busy && busy->action == u"accept-quote" && busy->version == version);
            decline->setLoading(busy && busy->action == u"reject-quote"
                                && busy->version == version);
            accept->setEnabled(!busy);
            decline->setEnabled(!busy);
            connect(accept, &QAbstractButton::clicked, &m_actions,
                    [this, version] { m_actions.answer(u"accept-quote"_s, version); });
            connect(decline, &QAbstractButton::clicked, &m_actions,
                    [this, version] { m_actions.answer(u"reject-quote"_s, version); });
            buttons->addWidget(decline);
            buttons->addWidget(accept);
            body->addLayout(buttons);
        }
        m_versionList->addWidget(card);
    }
}

QString QuoteTab::agreedPriceText() const
{
    const auto *label = findChild<QLabel *>(u"quote-agreed-price"_s);
    return label ? label->text() : QString();
}

QStringList QuoteTab::priceLines() const
{
    QStringList lines;
    if (!m_priceContent)
        return lines;
    for (const QWidget *row :
         m_priceContent->findChildren<QWidget *>(u"price-line"_s, Qt::FindDirectChildrenOnly))
        lines << rowText(row);
    if (const auto *savings = m_priceContent->findChild<QLabel *>(u"quote-savings"_s))
        lines << savings->text();
    return lines;
}

QString QuoteTab::noticeText() const
{
    if (!m_priceContent)
        return {};
    if (const auto *alert = m_priceContent->findChild<ui::AlertBox *>(u"quote-notice"_s))
        return alert->text();
    if (const auto *label = m_priceContent->findChild<QLabel *>(u"quote-notice"_s))
        return label->text();
    return {};
}

QList<QWidget *> QuoteTab::versionCards() const
{
    QList<QWidget *> cards;
    for (int index = 0; index < m_versionList->count(); ++index) {
        QWidget *widget = m_versionList->itemAt(index)->widget();
        if (widget && widget->objectName() == u"quote-version")
            cards << widget;
    }
    return cards;
}

ui::Button *QuoteTab::acceptButton(qint64 version) const
{
    for (QWidget *card : versionCards()) {
        if (card->property("version").toLongLong() == version)
            return card->findChild<ui::Button *>(u"quote-accept"_s);
    }
    return nullptr;
}

ui::Button *QuoteTab::declineButton(qint64 version) const
{
    for (QWidget *card : versionCards()) {
        if (card->property("version").toLongLong() == version)
            return card->findChild<ui::Button *>(u"quote-decline"_s);
    }
    return nullptr;
}

void QuoteTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const auto direction =
        width() < theme::kWidthMedium ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    if (m_columns->direction() != direction)
        m_columns->setDirection(direction);
}

} // namespace orv
