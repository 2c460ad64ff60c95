#pragma once

#include "shell/signin/accountpage.h"

class QLineEdit;

namespace orv {

namespace ui {
class Field;
}

// The recovery screen (/recover): one e-mail field (starting with the handed-over `email`) that
// asks the server for a recovery code; success moves to /reset with the notice
// `auth.recoverySent`.
class RecoverPage final : public AccountPage {
    Q_OBJECT

public:
    explicit RecoverPage(ShellContext &context, QWidget *parent = nullptr);

    [[nodiscard]] QLineEdit *emailEdit() const { return m_email; }

protected:
    void send() override;
    void retranslate() override;

private:
    QLineEdit *m_email;
    ui::Field *m_emailField;
};

} // namespace orv
