#pragma once

#include "shell/signin/accountpage.h"

class QLineEdit;

namespace orv {

class LinkButton;
class PasswordField;

namespace ui {
class AlertBox;
class CheckBox;
class Field;
} // namespace ui

// The sign-in screen (/signin): e-mail (from the `savedEmail` preference), password with the
// "Forgot password?" link (it carries the e-mail typed so far to /recover), the keep-signed-in
// box (from `keepSignedIn`; cleared and disabled, with a notice under it, while no credential
// store can keep tokens; the store is asked once the screen has been painted, since a start
// with nothing kept does not ask it), and sign-in through the session. An administrator account
// is refused with `auth.adminRefused`; without a server address nothing is sent. On success the
// button stays busy until the shell leaves the account area.
class SignInPage final : public AccountPage {
    Q_OBJECT

public:
    explicit SignInPage(ShellContext &context, QWidget *parent = nullptr);

    [[nodiscard]] QLineEdit *emailEdit() const { return m_email; }
    [[nodiscard]] PasswordField *passwordEdit() const { return m_password; }
    [[nodiscard]] ui::CheckBox *keepBox() const { return m_keep; }
    // Shown (and the keep box cleared and disabled) while no credential store can keep tokens.
    [[nodiscard]] ui::AlertBox *keepNotice() const { return m_keepNotice; }

protected:
    void send() override;
    void retranslate() override;
    void paintEvent(QPaintEvent *event) override;

private:
    void failed(const std::exception_ptr &failure);
    void followVault();

    QLineEdit *m_email;
    ui::Field *m_emailField;
    PasswordField *m_password;
    ui::Field *m_passwordField;
    LinkButton *m_forgot;
    ui::CheckBox *m_keep;
    ui::AlertBox *m_keepNotice;
    bool m_vaultAsked = false;
};

} // namespace orv
