#include "shell/signin/signinpage.h"

#include "core/async/detached.h"
#include "core/i18n/errorinfo.h"
#include "core/session/sessionprovider.h"
#include "core/storage/localstate.h"
#include "core/storage/preferencestore.h"
#include "shell/shellcontext.h"
#include "shell/signin/linkbutton.h"
#include "shell/signin/passwordfield.h"
#include "shell/ui/alertbox.h"
#include "shell/ui/checkbox.h"
#include "shell/ui/field.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLineEdit>

using namespace Qt::StringLiterals;

namespace orv {

SignInPage::SignInPage(ShellContext &context, QWidget *parent)
    : AccountPage(context, parent)
    , m_email(new QLineEdit)
    , m_emailField(new ui::Field(QString(), m_email))
    , m_password(new PasswordField(context.i18n))
    , m_passwordField(new ui::Field(QString(), m_password))
    , m_forgot(new LinkButton)
    , m_keep(new ui::CheckBox)
    , m_keepNotice(new ui::AlertBox(ui::AlertBox::Tone::Warning))
{
    setObjectName(u"signin-page"_s);
    setTitleKey(u"auth.signInTitle"_s);
    setSubtitleKey(u"auth.signInSubtitle"_s);
    takeNoticeFromNavigation();

    m_email->setObjectName(u"email"_s);
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    m_email->setText(context.prefs.get().savedEmail);
    m_password->setObjectName(u"password"_s);
    m_forgot->setObjectName(u"forgot"_s);
    m_passwordField->setLabelAccessory(m_forgot);
    m_emailField->setRequired(true);
    m_passwordField->setRequired(true);
    m_keep->setObjectName(u"keep"_s);
    m_keep->setChecked(context.prefs.get().keepSignedIn);
    m_keepNotice->setObjectName(u"keep-notice"_s);
    m_keepNotice->hide();
    nameCloseButton(m_keepNotice);

    form()->addWidget(m_emailField);
    form()->addWidget(m_passwordField);
    form()->addWidget(m_keep);
    form()->addWidget(m_keepNotice);
    form()->addWidget(errorBox());
    addSubmitButton(u"auth.signIn"_s);
    bindInput(m_emailField, m_email);
    bindInput(m_passwordField, m_password);

    addFooterText(u"auth.noAccount"_s);
    addFooterLink(u"auth.createAccount"_s, u"/signup"_s, u"create-account"_s);
    addFooterStretch();
    addFooterLink(u"auth.haveCode"_s, u"/verify"_s, u"have-code"_s);

    connect(m_forgot, &QAbstractButton::clicked, this, [this] {
        go(u"/recover"_s, {{u"email"_s, m_email->text()}});
    });

    // A remembered address leaves only the password to type.
    setInitialFocus(m_email->text().isEmpty() ? static_cast<QWidget *>(m_email) : m_password);
    // The first use of the form asks the credential store at once, so the keep box shows what
    // it can do before anyone relies on it.
    connect(m_email, &QLineEdit::textEdited, this, &SignInPage::askVault);
    connect(m_password, &QLineEdit::textEdited, this, &SignInPage::askVault);
    connect(m_keep, &QAbstractButton::pressed, this, &SignInPage::askVault);
    connect(&context.state.tokens(), &TokenStore::vaultLost, this, &SignInPage::followVault);
    followVault();
    retranslate();
}

void SignInPage::followVault()
{
    if (!context().state.tokens().vaultUnavailable())
        return;
    m_keep->setChecked(false);
    m_keep->setEnabled(false);
    m_keepNotice->show();
}

void SignInPage::paintEvent(QPaintEvent *event)
{
    AccountPage::paintEvent(event);
    if (m_vaultAsked || m_vaultTimer)
        return;
    // Not on the way to the first frame: the credential store's first answer can take a while
    // (the desktop may start its keyring for it, and its libraries load with it), and the keep
    // box can follow it a moment later.
    m_vaultTimer = context().clock.start(kVaultAskDelayMs, [this] { askVault(); });
}

void SignInPage::askVault()
{
    if (m_vaultAsked)
        return;
    m_vaultAsked = true;
    m_vaultTimer.reset();
    runDetached(context().state.tokens().askVault());
}

void SignInPage::send()
{
    askVault();
    const bool emailOk = checkInput(m_emailField, m_email, Check::Email);
    const bool passwordOk = checkInput(m_passwordField, m_password, Check::Password);
    if (!emailOk || !passwordOk) {
        pointOutProblem();
        return;
    }
    if (context().prefs.get().server.isEmpty()) {
        showErrorKey(u"auth.serverMissing"_s);
        return;
    }
    setBusy(true);
    clearError();
    // On success the shell replaces the whole area, so the button simply stays busy.
    run(context().session.signIn(m_email->text(), m_password->text(), m_keep->isChecked()), {},
        [this](std::exception_ptr failure) { failed(failure); });
}

void SignInPage::failed(const std::exception_ptr &failure)
{
    const ErrorInfo info = ErrorInfo::from(failure);
    if (info.kind == ErrorInfo::Kind::Api && info.code == u"admin")
        showErrorKey(u"auth.adminRefused"_s);
    else
        showFailure(failure);
    setBusy(false);
}

void SignInPage::retranslate()
{
    m_emailField->setLabel(t(u"auth.email"_s));
    m_passwordField->setLabel(t(u"auth.password"_s));
    m_forgot->setText(t(u"auth.forgot"_s));
    m_keep->setText(t(u"auth.keepSignedIn"_s));
    m_keepNotice->setText(t(u"auth.keepUnavailable"_s));
}

} // namespace orv
