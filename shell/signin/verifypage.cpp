/*
 * Serves two tasks with one form: confirming an e-mail address by code, or accepting an invitation
 * by code and new password. The segmented control holds the current mode, and the other methods
 * read it through mode(), so no second copy can drift from it. Submitting goes through send() and
 * request(). A separate path, resend(), asks for a new code and has its own loading state on its
 * own button, apart from the page's busy state.
 */
#include "shell/signin/verifypage.h"

#include "shell/navigation.h"
#include "shell/shellcontext.h"
#include "shell/signin/accountapi.h"
#include "shell/signin/codefont.h"
#include "shell/signin/passwordfield.h"
#include "shell/ui/alertbox.h"
#include "shell/ui/button.h"
#include "shell/ui/card.h"
#include "shell/ui/field.h"
#include "shell/ui/segmentedcontrol.h"
#include "shell/ui/theme.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLineEdit>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

// These must match the order of the addSegment() calls in the constructor, since segments are
// addressed by position from here on.
constexpr int kVerifyIndex = 0;
constexpr int kInviteIndex = 1;

} // namespace

VerifyPage::VerifyPage(ShellContext &context, QWidget *parent)
    : AccountPage(context, parent)
    , m_mode(new ui::SegmentedControl)
    , m_code(new QLineEdit)
    , m_codeField(new ui::Field(QString(), m_code))
    , m_password(new PasswordField(context.i18n))
    , m_passwordField(new ui::Field(QString(), m_password))
    , m_resendBox(new ui::Card)
    , m_resendEmail(new QLineEdit)
    , m_resendEmailField(new ui::Field(QString(), m_resendEmail))
    , m_resend(new ui::Button(QString(), ui::Button::Variant::Secondary))
{
    setObjectName(u"verify-page"_s);
    setTitleKey(u"auth.verifyTitle"_s);
    setSubtitleKey(u"auth.verifySubtitle"_s);
    takeNoticeFromNavigation();
    const Address &address = context.navigation.current();

    m_mode->setObjectName(u"mode"_s);
    // Segments start without labels; retranslate() fills them in by index, both at construction
    // and on later calls.
    m_mode->addSegment(QString(), u"verify"_s, u"mail"_s);
    m_mode->addSegment(QString(), u"invite"_s, u"user"_s);
    m_mode->segmentButton(kVerifyIndex)->setObjectName(u"mode-verify"_s);
    m_mode->segmentButton(kInviteIndex)->setObjectName(u"mode-invite"_s);
    m_mode->setFullWidth(true);
    // Only the exact value `invite` selects the invitation; a missing or different `kind` falls
    // back to verification.
    m_mode->setCurrentIndex(address.queryValue(u"kind"_s) == u"invite" ? kInviteIndex
                                                                       : kVerifyIndex);

    m_code->setObjectName(u"code"_s);
    m_code->setFont(codeFont());
    m_code->setText(address.queryValue(u"token"_s));
    m_codeField->setRequired(true);
    m_passwordField->setRequired(true);
    m_password->setObjectName(u"password"_s);

    form()->addWidget(m_mode);
    form()->addWidget(m_codeField);
    form()->addWidget(m_passwordField);
    form()->addWidget(errorBox());
    addSubmitButton(u"common.confirm"_s);
    bindInput(m_codeField, m_code);
    bindInput(m_passwordField, m_password);

    // The resend box is a small form of its own: Enter in its field resends.
    m_resendBox->setObjectName(u"resend-box"_s);
    m_resendEmail->setObjectName(u"resend-email"_s);
    m_resendEmail->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    m_resendEmail->setText(navigationValue(u"email"_s));
    m_resend->setObjectName(u"resend"_s);
    m_resend->setButtonSize(ui::Button::Size::Small);
    m_resend->setIconName(u"refresh"_s);
    auto *resendLayout = new QVBoxLayout(m_resendBox);
    resendLayout->setContentsMargins(theme::kSpace4, theme::kSpace4, theme::kSpace4,
                                     theme::kSpace4);
    resendLayout->setSpacing(theme::kSpace3);
    resendLayout->addWidget(m_resendEmailField);
    resendLayout->addWidget(m_resend, 0, Qt::AlignLeft);
    form()->addWidget(m_resendBox);

    addFooterLink(u"auth.backToSignIn"_s, u"/signin"_s, u"back"_s, u"← "_s);

    connect(m_mode, &ui::SegmentedControl::currentChanged, this, &VerifyPage::applyMode);
    connect(m_resendEmail, &QLineEdit::textChanged, this, &VerifyPage::refreshResend);
    connect(m_resendEmail, &QLineEdit::returnPressed, this, &VerifyPage::resend);
    connect(m_resend, &QAbstractButton::clicked, this, &VerifyPage::resend);

    setInitialFocus(m_code);
    // The mode was chosen before currentChanged was connected, so the matching parts have to be
    // shown or hidden by hand once. Likewise the prefilled e-mail was set before textChanged was
    // connected, which is why refreshResend() follows.
    applyMode();
    refreshResend();
    retranslate();
}

QWidget *VerifyPage::resendBox() const
{
    return m_resendBox;
}

VerifyPage::Mode VerifyPage::mode() const
{
    // Any index other than the invitation's reads as Verify, so there is always a valid mode.
    return m_mode->currentIndex() == kInviteIndex ? Mode::Invite : Mode::Verify;
}

void VerifyPage::setMode(Mode mode)
{
    // Changes only the control; the visible fields follow through its connection to applyMode().
    m_mode->setCurrentIndex(mode == Mode::Invite ? kInviteIndex : kVerifyIndex);
}

void VerifyPage::applyMode()
{
    const bool invite = mode() == Mode::Invite;
    // The password field and the resend box are never shown together. Hiding does not clear them,
    // so text typed before a switch is still there after switching back.
    m_passwordField->setVisible(invite);
    m_resendBox->setVisible(!invite);
}

void VerifyPage::refreshResend()
{
    // While a resend is running the button is left alone, so typing in the field cannot change it
    // midway. Otherwise a bare "@" test decides: "anna" disables the button, "anna@x" enables it.
    if (!m_resend->isLoading())
        m_resend->setEnabled(m_resendEmail->text().contains(u'@'));
}

void VerifyPage::send()
{
    // Read once, so the checks and the request below work on the same mode.
    const bool invite = mode() == Mode::Invite;
    const bool codeOk = checkInput(m_codeField, m_code, Check::Text);
    // In Verify mode the password check is skipped altogether; the hidden field would otherwise
    // block the form with an error nobody can see. In Invite mode it runs even when the code has
    // failed, so both problems get marked.
    const bool passwordOk = !invite || checkInput(m_passwordField, m_password, Check::Password);
    if (!codeOk || !passwordOk) {
        pointOutProblem();
        return;
    }
    setBusy(true);
    clearError();
    run(
        request(invite),
        [this] {
            setBusy(false);
            go(u"/signin"_s, {{u"notice"_s, u"auth.completed"_s}});
        },
        [this](std::exception_ptr failure) {
            showFailure(failure);
            setBusy(false);
        });
}

QCoro::Task<void> VerifyPage::request(bool invite) const
{
    // Returns the chosen call's task directly rather than awaiting it, so run() receives one task
    // type for both modes.
    if (invite)
        return accountapi::acceptInvitation(context().api, m_code->text(), m_password->text());
    return accountapi::verifyEmail(context().api, m_code->text());
}

void VerifyPage::resend()
{
    // Enter in the e-mail field arrives here whatever the button's state is, so the button's rule
    // has to be tested again: with "anna" in the field, Enter does nothing.
    if (!m_resend->isEnabled())
        return;
    clearError();
    m_resend->setLoading(true);
    // Loading must end first, because refreshResend() does nothing while the button is loading. It
    // then picks up edits made during the request: if the address was emptied meanwhile, the
    // button ends up disabled.
    const auto done = [this] {
        m_resend->setLoading(false);
        refreshResend();
    };
    run(
        accountapi::resendCode(context().api, m_resendEmail->text()),
        [this, done] {
            done();
            setNoticeKey(u"auth.resendSent"_s);
        },
        [this, done](std::exception_ptr failure) {
            done();
            showFailure(failure);
        });
}

void VerifyPage::retranslate()
{
    m_mode->setSegmentLabel(kVerifyIndex, t(u"auth.verifyEmail"_s));
    m_mode->setSegmentLabel(kInviteIndex, t(u"auth.acceptInvite"_s));
    m_codeField->setLabel(t(u"auth.code"_s));
    m_passwordField->setLabel(t(u"auth.newPassword"_s));
    m_passwordField->setHint(t(u"auth.passwordHint"_s));
    m_resendEmailField->setLabel(t(u"auth.email"_s));
    m_resend->setText(t(u"auth.resendCode"_s));
}

} // namespace orv
