/*
 * Builds a one-field form out of the pieces the base page offers and turns its submission into a
 * single account request. The constructor wires the input, the error box, the submit button and
 * the footer links; send() checks the address, marks the page busy and starts the request, whose
 * two callbacks either navigate on or show the failure.
 */
#include "shell/signin/recoverpage.h"

#include "shell/shellcontext.h"
#include "shell/signin/accountapi.h"
#include "shell/ui/alertbox.h"
#include "shell/ui/field.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLineEdit>

using namespace Qt::StringLiterals;

namespace orv {

RecoverPage::RecoverPage(ShellContext &context, QWidget *parent)
    : AccountPage(context, parent)
    , m_email(new QLineEdit)
    , m_emailField(new ui::Field(QString(), m_email))
{
    setObjectName(u"recover-page"_s);
    setTitleKey(u"auth.forgotTitle"_s);
    setSubtitleKey(u"auth.forgotSubtitle"_s);

    m_email->setObjectName(u"email"_s);
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    m_email->setText(navigationValue(u"email"_s));
    m_emailField->setRequired(true);

    form()->addWidget(m_emailField);
    form()->addWidget(errorBox());
    addSubmitButton(u"auth.sendCode"_s);
    bindInput(m_emailField, m_email);

    addFooterLink(u"auth.backToSignIn"_s, u"/signin"_s, u"back"_s, u"← "_s);
    addFooterStretch();
    addFooterLink(u"auth.haveResetCode"_s, u"/reset"_s, u"have-reset-code"_s);

    setInitialFocus(m_email);
    // Called here because the base constructor cannot reach this class's override; until this call
    // the field has an empty label.
    retranslate();
}

void RecoverPage::send()
{
    // A refused address ends the attempt before the page turns busy, so nothing has to be undone
    // on this path.
    if (!checkInput(m_emailField, m_email, Check::Email)) {
        pointOutProblem();
        return;
    }
    setBusy(true);
    clearError();
    run(
        accountapi::forgotPassword(context().api, m_email->text()),
        [this] {
            setBusy(false);
            go(u"/reset"_s, {{u"notice"_s, u"auth.recoverySent"_s}});
        },
        [this](std::exception_ptr failure) {
            // Both outcomes end the busy state set above; without that the page would stay busy
            // after a failed request.
            showFailure(failure);
            setBusy(false);
        });
}

void RecoverPage::retranslate()
{
    m_emailField->setLabel(t(u"auth.email"_s));
}

} // namespace orv
