#pragma once

#include "shell/signin/accountpage.h"

class QLineEdit;

namespace orv {

class PasswordField;
class StrengthMeter;

namespace ui {
class Field;
}

// The reset screen (/reset): the mailed code (starting with the address's `token`) and a new
// password with its strength meter; the button stays disabled while the password is shorter than
// 12 characters. Success moves to /signin with the notice `auth.completed`.
class ResetPage final : public AccountPage {
    Q_OBJECT

public:
    explicit ResetPage(ShellContext &context, QWidget *parent = nullptr);

    [[nodiscard]] QLineEdit *codeEdit() const { return m_code; }
    [[nodiscard]] PasswordField *passwordEdit() const { return m_password; }
    [[nodiscard]] StrengthMeter *meter() const { return m_meter; }

protected:
    void send() override;
    void retranslate() override;

private:
    QLineEdit *m_code;
    ui::Field *m_codeField;
    PasswordField *m_password;
    ui::Field *m_passwordField;
    StrengthMeter *m_meter;
};

} // namespace orv
