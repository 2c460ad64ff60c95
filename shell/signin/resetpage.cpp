/*
 * Takes a code and a new password and sends both in one reset request. The constructor fills the
 * code from the current address and joins the password input with its strength meter; send()
 * checks the code, marks the page busy and starts the request. Success leads to the sign-in screen
 * with a notice, failure stays here with the error shown and the form usable again.
 */
#include "shell/signin/resetpage.h"

#include "shell/navigation.h"
#include "shell/shellcontext.h"
#include "shell/signin/accountapi.h"
#include "shell/signin/accountrules.h"
#include "shell/signin/codefont.h"
#include "shell/signin/passwordfield.h"
#include "shell/signin/strengthmeter.h"
#include "shell/ui/alertbox.h"
#include "shell/ui/field.h"
#include "shell/ui/theme.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLineEdit>

using namespace Qt::StringLiterals;

namespace orv {

ResetPage::ResetPage(ShellContext &context, QWidget *parent)
    : AccountPage(context, parent)
    , m_code(new QLineEdit)
    , m_codeField(new ui::Field(QString(), m_code))
    , m_password(new PasswordField(context.i18n))
    , m_passwordField(new ui::Field(QString(), m_password))
    , m_meter(new StrengthMeter)
{
    setObjectName(u"reset-page"_s);
    setTitleKey(u"auth.resetTitle"_s);
    takeNoticeFromNavigation();

    m_code->setObjectName(u"code"_s);
    m_code->setFont(codeFont());
    // Opening /reset with a `token` in the query fills the input with it, leaving only the
    // password to type. The text stays editable like any typed code.
    m_code->setText(context.navigation.current().queryValue(u"token"_s));
    m_codeField->setRequired(true);
    m_passwordField->setRequired(true);
    m_password->setObjectName(u"password"_s);
    m_meter->setObjectName(u"strength"_s);

    form()->addWidget(m_codeField);
    // The password field goes in through this helper together with its meter, rather than through
    // form()->addWidget like the code field, so it must not be added a second time.
    addNewPassword(m_passwordField, m_password, m_meter);
    form()->addWidget(errorBox());
    addSubmitButton(u"common.confirm"_s);
    bindInput(m_codeField, m_code);
    bindInput(m_passwordField, m_password);

    addFooterLink(u"auth.backToSignIn"_s, u"/signin"_s, u"back"_s, u"← "_s);

    setInitialFocus(m_code);
    // Runs after the prefill and the password set-up, so the button starts out matching what the
    // form already contains.
    refreshSubmit();
    retranslate();
}

void ResetPage::send()
{
    if (!checkInput(m_codeField, m_code, Check::Text)) {
        pointOutProblem();
        return;
    }
    setBusy(true);
    clearError();
    run(
        accountapi::resetPassword(context().api, m_code->text(), m_password->text()),
        [this] {
            // The busy state ends before the page navigates away, and the callback touches no
            // member after go().
            setBusy(false);
            go(u"/signin"_s, {{u"notice"_s, u"auth.completed"_s}});
        },
        [this](std::exception_ptr failure) {
            showFailure(failure);
            setBusy(false);
        });
}

void ResetPage::retranslate()
{
    m_codeField->setLabel(t(u"auth.code"_s));
    m_passwordField->setLabel(t(u"auth.newPassword"_s));
    m_passwordField->setHint(t(u"auth.passwordHint"_s));
}

} // namespace orv
