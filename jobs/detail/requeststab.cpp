#include "jobs/detail/requeststab.h"

#include "core/i18n/formatting.h"
#include "core/i18n/i18nprovider.h"
#include "jobs/detail/casedialog.h"
#include "jobs/detail/jobdetailmodel.h"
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

RequestsTab::RequestsTab(ScreenContext &context, JobDetailModel &model, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_model(model)
    , m_texts(new ui::LiveTexts(context.i18n, this))
{
    setObjectName(u"job-requests-tab"_s);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(theme::kSpace4);
    connect(&m_model, &JobDetailModel::jobChanged, this, &RequestsTab::render);
    m_texts->bind(this, u"render"_s, [this] { render(); });
}

void RequestsTab::render()
{
    if (!m_model.job())
        return;
    const jobs::Job &job = *m_model.job();
    const I18nProvider &i18n = m_context.i18n;
    const Language language = i18n.language();
    while (QLayoutItem *item = m_column->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }

    const QStringList kinds = jobs::availableCaseKinds(job);
    const std::optional<QDateTime> deadline = jobs::revisionDeadline(job);
    if (!kinds.isEmpty() || deadline) {
        QVBoxLayout *body = nullptr;
        QWidget *card = tabparts::card(this, u"requests-actions"_s, body);
        if (!kinds.isEmpty()) {
            auto *buttons = new QHBoxLayout;
            buttons->setSpacing(theme::kSpace2);
            for (const QString &kind : kinds) {
                auto *button = new ui::Button(i18n.event(jobs::caseEventKind(kind)),
                                              kind == u"cancel" ? ui::Button::Variant::Danger
                                                                : ui::Button::Variant::Secondary,
                                              card);
                button->setObjectName(u"case-"_s + kind);
                connect(button, &QAbstractButton::clicked, this,
                        [this, kind] { openDialog(kind); });
                buttons->addWidget(button);
            }
            buttons->addStretch(1);
            body->addLayout(buttons);
        }
        if (deadline) {
            auto *line = new QHBoxLayout;
            line->setSpacing(theme::kSpace2);
            line->addWidget(tabparts::icon(card, u"clock"_s, theme::kTextMuted, 16));
            line->addWidget(
                tabparts::label(card,
                                i18n.t(u"job.revisionUntil"_s,
                                       {{u"date"_s, formatDateTime(deadline->toUTC().toString(
                                                                       Qt::ISODateWithMs),
                                                                   language)}}),
                                theme::TextStyle::Secondary, u"requests-deadline"_s),
                1);
            body->addLayout(line);
        }
        m_column->addWidget(card);
    }

    if (job.cases.isEmpty()) {
        QVBoxLayout *body = nullptr;
        QWidget *card = tabparts::card(this, u"requests-empty-card"_s, body);
        auto *empty = new ui::EmptyState(i18n.t(u"job.requestsEmpty"_s), {}, u"inbox"_s, card);
        empty->setObjectName(u"requests-empty"_s);
        body->addWidget(empty);
        m_column->addWidget(card);
        return;
    }
    for (const jobs::JobCase &jobCase : job.cases) {
        QVBoxLayout *body = nullptr;
        QWidget *card = tabparts::card(this, u"requests-case"_s, body);
        auto *head = new QHBoxLayout;
        head->setSpacing(theme::kSpace2);
        head->addWidget(tabparts::label(card, i18n.event(jobs::caseEventKind(jobCase.kind)),
                                        theme::TextStyle::Heading, u"case-title"_s));
        auto *badge = new ui::StatusBadge(i18n.state(jobCase.state),
                                          jobs::caseStateTone(jobCase.state), card);
        badge->setObjectName(u"case-state"_s);
        head->addWidget(badge, 0, Qt::AlignVCenter);
        head->addStretch(1);
        QLabel *at =
            tabparts::label(card, formatDateTime(jobCase.at, language), theme::TextStyle::Muted);
        at->setWordWrap(false);
        head->addWidget(at);
        body->addLayout(head);
        QLabel *reason =
            tabparts::label(card, jobCase.reason, theme::TextStyle::Body, u"case-reason"_s);
        reason->setTextInteractionFlags(Qt::TextSelectableByMouse);
        body->addWidget(reason);
        if (jobCase.decision)
            body->addWidget(tabparts::framedText(card, i18n.t(u"job.decision"_s), *jobCase.decision,
                                                 u"case-decision"_s));
        m_column->addWidget(card);
    }
}

void RequestsTab::openDialog(const QString &kind)
{
    if (!m_model.job() || m_dialog)
        return;
    m_dialog = new CaseDialog(m_context, m_model.backend(), *m_model.job(), kind, this);
    m_dialog->open();
}

ui::Button *RequestsTab::kindButton(const QString &kind) const
{
    QWidget *card = actionsCard();
    return card ? card->findChild<ui::Button *>(u"case-"_s + kind) : nullptr;
}

QString RequestsTab::deadlineText() const
{
    QWidget *card = actionsCard();
    const auto *label = card ? card->findChild<QLabel *>(u"requests-deadline"_s) : nullptr;
    return label ? label->text() : QString();
}

QWidget *RequestsTab::actionsCard() const
{
    for (int index = 0; index < m_column->count(); ++index) {
        QWidget *widget = m_column->itemAt(index)->widget();
        if (widget && widget->objectName() == u"requests-actions")
            return widget;
    }
    return nullptr;
}

QList<QWidget *> RequestsTab::caseCards() const
{
    QList<QWidget *> cards;
    for (int index = 0; index < m_column->count(); ++index) {
        QWidget *widget = m_column->itemAt(index)->widget();
        if (widget && widget->objectName() == u"requests-case")
            cards << widget;
    }
    return cards;
}

bool RequestsTab::showsEmptyState() const
{
    for (int index = 0; index < m_column->count(); ++index) {
        QWidget *widget = m_column->itemAt(index)->widget();
        if (widget && widget->objectName() == u"requests-empty-card")
            return true;
    }
    return false;
}

} // namespace orv
