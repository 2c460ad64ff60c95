#pragma once

#include "shell/signin/accountpage.h"

class QLineEdit;

namespace orv {

class PasswordField;

namespace ui {
class Button;
class Card;
class Field;
class SegmentedControl;
} // namespace ui

// The verification screen (/verify), in two modes: verify an e-mail address with the mailed code,
// or accept an invitation with the code and a first password. The mode starts as "invite" when
// the address's `kind` is "invite"; the code starts with its `token`. In verify mode a box under
// the form resends the code to an e-mail address (enabled while the text holds "@"); its success
// replaces the notice with `auth.resendSent`. Neither the server address nor the password length
// is checked here: the server answers. Success moves to /signin with the notice `auth.completed`.
class VerifyPage final : public AccountPage {
    Q_OBJECT

public:
    enum class Mode { Verify, Invite };

    explicit VerifyPage(ShellContext &context, QWidget *parent = nullptr);

    [[nodiscard]] Mode mode() const;
    void setMode(Mode mode);
    [[nodiscard]] ui::SegmentedControl *modeSwitch() const { return m_mode; }
    [[nodiscard]] QLineEdit *codeEdit() const { return m_code; }
    [[nodiscard]] PasswordField *passwordEdit() const { return m_password; }
    [[nodiscard]] ui::Field *passwordFieldBox() const { return m_passwordField; }
    [[nodiscard]] QWidget *resendBox() const;
    [[nodiscard]] QLineEdit *resendEmailEdit() const { return m_resendEmail; }
    [[nodiscard]] ui::Button *resendButton() const { return m_resend; }

protected:
    void send() override;
    void retranslate() override;

private:
    void applyMode();
    // POST /auth/invite with the password, or /auth/verify.
    [[nodiscard]] QCoro::Task<void> request(bool invite) const;
    void resend();
    void refreshResend();

    ui::SegmentedControl *m_mode;
    QLineEdit *m_code;
    ui::Field *m_codeField;
    PasswordField *m_password;
    ui::Field *m_passwordField;
    ui::Card *m_resendBox;
    QLineEdit *m_resendEmail;
    ui::Field *m_resendEmailField;
    ui::Button *m_resend;
};

} // namespace orv
