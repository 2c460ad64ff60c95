#pragma once

#include "shell/signin/accountpage.h"

class QLineEdit;

namespace orv {

class PasswordField;
class StrengthMeter;

namespace ui {
class Field;
}

// The registration screen (/signup): name (at most 200 characters), e-mail and a new password
// with its strength meter; the button stays disabled while the password is shorter than 12
// characters. Without a server address nothing is sent. On success it moves to /verify with the
// notice `auth.checkEmail` and the trimmed e-mail.
class RegisterPage final : public AccountPage {
    Q_OBJECT

public:
    static constexpr int kNameMaxLength = 200;

    explicit RegisterPage(ShellContext &context, QWidget *parent = nullptr);

    [[nodiscard]] QLineEdit *nameEdit() const { return m_name; }
    [[nodiscard]] QLineEdit *emailEdit() const { return m_email; }
    [[nodiscard]] PasswordField *passwordEdit() const { return m_password; }
    [[nodiscard]] StrengthMeter *meter() const { return m_meter; }

protected:
    void send() override;
    void retranslate() override;

private:
    QLineEdit *m_name;
    ui::Field *m_nameField;
    QLineEdit *m_email;
    ui::Field *m_emailField;
    PasswordField *m_password;
    ui::Field *m_passwordField;
    StrengthMeter *m_meter;
};

} // namespace orv
