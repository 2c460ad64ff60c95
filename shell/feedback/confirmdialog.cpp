/*
 * Turns the provider's open confirmation into a modal dialog and passes the user's choice back
 * through answer(). The provider decides when a dialog exists: its confirmationOpened signal
 * builds one and confirmationClosed takes it down, so the confirming button only answers and
 * leaves the closing to that signal.
 */
#include "shell/feedback/confirmdialog.h"

#include "core/i18n/i18nprovider.h"
#include "shell/feedback/feedbackprovider.h"
#include "shell/ui/button.h"
#include "shell/ui/iconbutton.h"
#include "shell/ui/modal.h"
#include "shell/ui/theme.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

using namespace Qt::StringLiterals;

namespace orv {

ConfirmDialog::ConfirmDialog(FeedbackProvider &feedback, I18nProvider &i18n, QWidget *host)
    : QObject(host)
    , m_feedback(feedback)
    , m_i18n(i18n)
    , m_host(host)
{
    connect(&m_feedback, &FeedbackProvider::confirmationOpened, this, &ConfirmDialog::open);
    connect(&m_feedback, &FeedbackProvider::confirmationClosed, this, &ConfirmDialog::closeQuietly);
}

ConfirmDialog::~ConfirmDialog()
{
    // m_modal is a QPointer, so it is already null if the modal was destroyed along with the host;
    // deleting null does nothing.
    delete m_modal;
}

void ConfirmDialog::open()
{
    closeQuietly();
    // This refers to the provider's own optional, which answer() empties. It is read only while
    // the dialog is being built, and the lambdas below do not capture it.
    const std::optional<ConfirmRequest> &request = m_feedback.openConfirmation();
    if (!request || !m_host)
        return;

    auto *modal = new ui::Modal(m_host, ui::Modal::Width::Small);
    m_modal = modal;
    modal->setObjectName(u"confirm-dialog"_s);
    modal->setTitle(request->title.isEmpty() ? m_i18n.t(u"app.name"_s) : request->title);
    modal->closeButton()->setLabel(m_i18n.t(u"common.close"_s));
    auto *message = new QLabel(request->message);
    message->setObjectName(u"confirm-message"_s);
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    theme::applyTextStyle(message, theme::TextStyle::Secondary);
    modal->bodyLayout()->addWidget(message);

    m_cancel = new ui::Button(m_i18n.t(u"common.cancel"_s), ui::Button::Variant::Secondary);
    m_cancel->setObjectName(u"confirm-cancel"_s);
    const QString confirmText =
        request->confirm.isEmpty() ? m_i18n.t(u"common.confirm"_s) : request->confirm;
    m_confirm = new ui::Button(confirmText, request->danger ? ui::Button::Variant::Danger
                                                            : ui::Button::Variant::Primary);
    m_confirm->setObjectName(u"confirm-ok"_s);
    modal->addFooterWidget(m_cancel);
    modal->addFooterWidget(m_confirm);
    modal->setInitialFocus(m_confirm);

    connect(m_cancel, &QAbstractButton::clicked, modal, &ui::Modal::dismiss);
    connect(m_confirm, &QAbstractButton::clicked, this, [this] { m_feedback.answer(true); });
    // Escape, the backdrop, the close button and Cancel all come here.
    connect(modal, &ui::Modal::dismissed, this, [this] { m_feedback.answer(false); });
    modal->open();
}

void ConfirmDialog::closeQuietly()
{
    if (!m_modal)
        return;
    ui::Modal *modal = m_modal;
    // Cleared first, so that a nested call finds no dialog and returns.
    m_modal = nullptr;
    // The answer is already given; closing must not answer again.
    disconnect(modal, nullptr, this, nullptr);
    if (modal->isOpen())
        modal->finish();
    // Deletion is deferred because this can run inside a signal of the modal or its button: a
    // click on confirm calls answer(true), which emits confirmationClosed and lands here.
    modal->deleteLater();
}

} // namespace orv
