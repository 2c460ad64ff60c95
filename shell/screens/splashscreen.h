#pragma once

#include <QtWidgets/QWidget>

namespace orv {

namespace ui {
class LogoMark;
}

// Shown while the session finds out who is signed in: the logo mark, slowly pulsing, above the
// wordmark, centred on the window's background.
class SplashScreen final : public QWidget {
    Q_OBJECT
public:
    explicit SplashScreen(QWidget *parent = nullptr);

    [[nodiscard]] ui::LogoMark *mark() const { return m_mark; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    ui::LogoMark *m_mark;
};

} // namespace orv
