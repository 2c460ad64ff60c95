#pragma once

#include "core/time/clock.h"
#include "shell/signin/accountpage.h"

#include <memory>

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
// store can keep tokens; a start with nothing kept does not ask the store, so the screen asks it
// when the form is first used — a field edited, the keep box touched, Sign in pressed — or once it
// has been on screen for kVaultAskDelayMs), and sign-in through the session. An administrator account
// is refused with `auth.adminRefused`; without a server address nothing is sent. On success the
// button stays busy until the shell leaves the account area.
class SignInPage final : public AccountPage {
    Q_OBJECT

public:
    // How long the painted form waits for a first use before asking the credential store anyway.
    static constexpr qint64 kVaultAskDelayMs = 800;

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
    void askVault();

    QLineEdit *m_email;
    ui::Field *m_emailField;
    PasswordField *m_password;
    ui::Field *m_passwordField;
    LinkButton *m_forgot;
    ui::CheckBox *m_keep;
    ui::AlertBox *m_keepNotice;
    bool m_vaultAsked = false;
    std::unique_ptr<ClockTimer> m_vaultTimer;
};

} // namespace orv
