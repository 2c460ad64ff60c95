#pragma once

#include "shell/layout/navitems.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace orv {

struct ShellContext;
class AccountMenu;
class BalanceLink;
class Drawer;
class NavButton;

namespace ui {
class Button;
class IconButton;
class LiveTexts;
class LogoMark;
class Wordmark;
} // namespace ui

// The frame of the signed-in area: the header (brand, work items or the menu button, balance,
// wallet button, notification menu, account menu), the content area with the addressed screen
// (at most 1400 px wide, centred, scrolled back to the top when the path changes), and on narrow
// windows the bottom bar and the drawer. Follows the session's Me (name, balance, wallet kind),
// the language and the current address. UI thread only; the context outlives it.
class MainLayout final : public QWidget {
    Q_OBJECT
public:
    explicit MainLayout(ShellContext &context, QWidget *parent = nullptr);
    ~MainLayout() override;

    // Shows `screen` in the content area (taking it over) and drops the one shown before.
    void setContent(QWidget *screen);
    [[nodiscard]] QWidget *content() const { return m_content; }

    // The dot on the jobs item while some job has unread updates.
    void setJobsMarker(bool marker);
    [[nodiscard]] bool jobsMarker() const { return m_jobsMarker; }
    // Puts the notification menu's button into the header, before the account menu, and in the
    // tab order there (a menu that is no Tab stop itself names its button as focus proxy).
    void setNotificationMenu(QWidget *menu);

    [[nodiscard]] bool isNarrow() const;

    // For tests and screenshots.
    [[nodiscard]] BalanceLink *balance() const { return m_balance; }
    [[nodiscard]] ui::Button *walletButton() const { return m_walletButton; }
    [[nodiscard]] AccountMenu *accountMenu() const { return m_accountMenu; }
    [[nodiscard]] Drawer *drawer() const { return m_drawer; }
    [[nodiscard]] QWidget *bottomBar() const { return m_bottomBar; }
    [[nodiscard]] QList<NavButton *> headerLinks() const { return m_headerLinks; }
    [[nodiscard]] QList<NavButton *> bottomCells() const { return m_bottomCells; }
    [[nodiscard]] QScrollArea *scrollArea() const { return m_scroll; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildHeader();
    void buildBottomBar();
    void refreshTexts();
    void refreshUser();
    void refreshActive();
    // Binds the "current page" description of every navigation button to the language.
    void describeCurrentItems();
    void applyWidth();
    void go(const QString &path);
    void signOut();

    ShellContext &m_context;
    ui::LiveTexts *m_texts;
    QWidget *m_header = nullptr;
    QHBoxLayout *m_headerRow = nullptr;
    ui::IconButton *m_menuButton = nullptr;
    QWidget *m_brand = nullptr;
    ui::Wordmark *m_wordmark = nullptr;
    QList<NavButton *> m_headerLinks;
    BalanceLink *m_balance = nullptr;
    ui::Button *m_walletButton = nullptr;
    QPointer<QWidget> m_notificationMenu;
    AccountMenu *m_accountMenu = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_page = nullptr;
    QPointer<QWidget> m_content;
    QWidget *m_bottomBar = nullptr;
    QList<NavButton *> m_bottomCells;
    Drawer *m_drawer = nullptr;
    // "Balance: 125 credits", shown in the account menu below the small width class.
    QString m_balanceLine;
    bool m_jobsMarker = false;
};

} // namespace orv
