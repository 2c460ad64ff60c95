#pragma once

#include "shell/layout/navitems.h"

#include <QtWidgets/QAbstractButton>

class QLabel;
class QVBoxLayout;

namespace orv {

class NavButton;
class PopupPanel;

namespace ui {
class Button;
}

// The header's account menu: a round button with the user's initials that opens a panel with
// the name, the e-mail, optionally the balance, the account items and Sign out. Choosing an item
// closes the panel; so do a press outside it, Escape and the focus leaving it. Every entry (the
// items, then Sign out) is reached with Tab, the arrows, Home and End. Enter and Space open it.
class AccountMenu final : public QAbstractButton {
    Q_OBJECT
public:
    explicit AccountMenu(QWidget *parent = nullptr);

    void setInitials(const QString &initials);
    [[nodiscard]] QString initialsText() const { return m_initials; }
    void setUser(const QString &name, const QString &email);
    // An empty line hides it.
    void setBalanceLine(const QString &line);
    // The account items with their translated labels (same order).
    void setItems(const QList<NavItem> &items, const QStringList &labels);
    void setSignOutLabel(const QString &label);
    void setActivePath(const QString &path);

    [[nodiscard]] PopupPanel *panel() const { return m_panel; }
    [[nodiscard]] QList<NavButton *> itemButtons() const { return m_items; }
    [[nodiscard]] QLabel *balanceLabel() const { return m_balance; }
    [[nodiscard]] ui::Button *signOutButton() const { return m_signOut; }
    // The panel's entries in the order they are shown: the items, then Sign out.
    [[nodiscard]] QList<QWidget *> entries() const;

    QSize sizeHint() const override { return {36, 36}; }

Q_SIGNALS:
    void navigate(const QString &path);
    void signOutRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_initials;
    PopupPanel *m_panel;
    QLabel *m_name;
    QLabel *m_email;
    QLabel *m_balance;
    QVBoxLayout *m_itemsLayout;
    QList<NavButton *> m_items;
    ui::Button *m_signOut;
};

} // namespace orv
