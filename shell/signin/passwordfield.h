#pragma once

#include <QtWidgets/QLineEdit>

namespace orv {

class I18nProvider;

namespace ui {
class IconButton;
}

// A password input with a button at its right end that shows or hides the characters. The
// button's accessible label (and tooltip) says what a click does: `auth.passwordShow` while the
// characters are hidden, `auth.passwordHide` while they are shown; it follows the interface
// language. The button lives inside the input's frame, so the input can go into a ui::Field like
// any line edit. `i18n` must outlive the field.
class PasswordField final : public QLineEdit {
    Q_OBJECT

public:
    explicit PasswordField(I18nProvider &i18n, QWidget *parent = nullptr);

    [[nodiscard]] bool isRevealed() const { return echoMode() == QLineEdit::Normal; }
    void setRevealed(bool revealed);
    [[nodiscard]] ui::IconButton *revealButton() const { return m_reveal; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refreshButton();

    I18nProvider &m_i18n;
    ui::IconButton *m_reveal;
};

} // namespace orv
