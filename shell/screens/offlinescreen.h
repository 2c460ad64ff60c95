#pragma once

#include <QtWidgets/QWidget>

class QLabel;

namespace orv {

struct ShellContext;

namespace ui {
class Button;
}

// Shown when the server cannot be reached while finding out who is signed in: a card with a
// warning icon, the network error text, Sign out and Retry (the main button).
class OfflineScreen final : public QWidget {
    Q_OBJECT
public:
    explicit OfflineScreen(ShellContext &context, QWidget *parent = nullptr);

    [[nodiscard]] ui::Button *retryButton() const { return m_retry; }
    [[nodiscard]] ui::Button *signOutButton() const { return m_signOut; }
    [[nodiscard]] QString text() const;

private:
    void retranslate();

    ShellContext &m_context;
    QLabel *m_text;
    ui::Button *m_signOut;
    ui::Button *m_retry;
};

} // namespace orv
