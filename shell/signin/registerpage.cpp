/*
 * Collects a name, an e-mail and a new password, and sends them as one registration request. The
 * constructor assembles the form and binds each input to its field. send() then passes through two
 * gates, the field checks and the presence of a server address, before it marks the page busy and
 * starts the request. The callbacks clear the busy state and either hand the address on to the
 * next screen or show the failure.
 */
#include "shell/signin/registerpage.h"

#include "core/storage/preferencestore.h"
#include "shell/shellcontext.h"
#include "shell/signin/accountapi.h"
#include "shell/signin/accountrules.h"
#include "shell/signin/passwordfield.h"
#include "shell/signin/strengthmeter.h"
#include "shell/ui/alertbox.h"
#include "shell/ui/field.h"
#include "shell/ui/theme.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLineEdit>

using namespace Qt::StringLiterals;

namespace orv {

RegisterPage::RegisterPage(ShellContext &context, QWidget *parent)
    : AccountPage(context, parent)
    , m_name(new QLineEdit)
    , m_nameField(new ui::Field(QString(), m_name))
    , m_email(new QLineEdit)
    , m_emailField(new ui::Field(QString(), m_email))
    , m_password(new PasswordField(context.i18n))
    , m_passwordField(new ui::Field(QString(), m_password))
    , m_meter(new StrengthMeter)
{
    setObjectName(u"signup-page"_s);
    setTitleKey(u"auth.registerTitle"_s);
    setSubtitleKey(u"auth.registerSubtitle"_s);

    m_name->setObjectName(u"name"_s);
    // The input itself enforces the limit: a QLineEdit cuts longer typed or pasted text, so send()
    // needs no length check of its own.
    m_name->setMaxLength(kNameMaxLength);
    m_nameField->setRequired(true);
    m_email->setObjectName(u"email"_s);
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    m_emailField->setRequired(true);
    m_passwordField->setRequired(true);
    m_password->setObjectName(u"password"_s);
    m_meter->setObjectName(u"strength"_s);

    form()->addWidget(m_nameField);
    form()->addWidget(m_emailField);
    addNewPassword(m_passwordField, m_password, m_meter);
    form()->addWidget(errorBox());
    addSubmitButton(u"auth.register"_s);
    bindInput(m_nameField, m_name);
    bindInput(m_emailField, m_email);
    bindInput(m_passwordField, m_password);

    addFooterLink(u"auth.backToSignIn"_s, u"/signin"_s, u"back"_s, u"← "_s);

    setInitialFocus(m_name);
    // Sets the button's starting state, as nothing has been typed yet that could have triggered
    // it.
    refreshSubmit();
    retranslate();
}

void RegisterPage::send()
{
    // Both checks run before the results are combined. Joining the calls with && would skip the
    // e-mail check whenever the name fails, and only one problem would be marked at a time.
    const bool nameOk = checkInput(m_nameField, m_name, Check::Text);
    const bool emailOk = checkInput(m_emailField, m_email, Check::Email);
    if (!nameOk || !emailOk) {
        pointOutProblem();
        return;
    }
    if (context().prefs.get().server.isEmpty()) {
        showErrorKey(u"auth.serverMissing"_s);
        return;
    }
    setBusy(true);
    clearError();
    const QString email = m_email->text().trimmed();
    run(
        accountapi::registerAccount(context().api, email, m_password->text(), m_name->text()),
        [this, email] {
            setBusy(false);
            go(u"/verify"_s, {{u"notice"_s, u"auth.checkEmail"_s}, {u"email"_s, email}});
        },
        [this](std::exception_ptr failure) {
            showFailure(failure);
            setBusy(false);
        });
}

void RegisterPage::retranslate()
{
    m_nameField->setLabel(t(u"auth.name"_s));
    m_emailField->setLabel(t(u"auth.email"_s));
    m_passwordField->setLabel(t(u"auth.password"_s));
    m_passwordField->setHint(t(u"auth.passwordHint"_s));
}

} // namespace orv
