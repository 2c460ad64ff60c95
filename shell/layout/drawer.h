#pragma once

#include "shell/layout/navitems.h"

#include <QtWidgets/QWidget>

class QLabel;
class QVBoxLayout;

namespace orv {

class NavButton;

namespace ui {
class Button;
class IconButton;
} // namespace ui

// The navigation drawer of narrow windows: a modal panel at the left edge over a dimmed
// backdrop, with the brand and a close button, the user's name and balance, the work items, the
// account items and Sign out. A click on the backdrop, the close button, Escape or choosing an
// item closes it. It covers its parent while open.
class Drawer final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPanelWidth = 300;

    explicit Drawer(QWidget *parent);

    void setUser(const QString &name, const QString &balance, bool negative);
    void setItems(const QList<NavItem> &work, const QStringList &workLabels,
                  const QList<NavItem> &account, const QStringList &accountLabels);
    void setTexts(const QString &closeLabel, const QString &signOutLabel);
    void setActivePath(const QString &path);
    void setJobsMarker(bool marker);

    [[nodiscard]] bool isOpen() const { return isVisible(); }
    [[nodiscard]] QWidget *panel() const { return m_panel; }
    [[nodiscard]] QList<NavButton *> itemButtons() const { return m_work + m_account; }

public Q_SLOTS:
    void open();
    void close();

Q_SIGNALS:
    void navigate(const QString &path);
    void signOutRequested();
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    NavButton *makeItem(const NavItem &item);
    void place();

    QWidget *m_panel;
    ui::IconButton *m_close;
    QLabel *m_name;
    QLabel *m_balance;
    QVBoxLayout *m_workLayout;
    QVBoxLayout *m_accountLayout;
    QList<NavButton *> m_work;
    QList<NavButton *> m_account;
    ui::Button *m_signOut;
};

} // namespace orv
