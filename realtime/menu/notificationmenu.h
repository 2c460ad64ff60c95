#pragma once

#include <QtWidgets/QWidget>

class QLabel;
class QVBoxLayout;

namespace orv {

class I18nProvider;
class Navigation;
class PopupPanel;
class RealtimeProvider;

namespace ui {
class IconButton;
class LiveTexts;
} // namespace ui

// The header's notification menu: a bell (ringing while some job has unread updates, with their
// number as a badge) that opens a panel with the Live/Sync mark, the row of unread jobs, and the
// events of this run, newest first, each leading to its job. Choosing a row closes the panel;
// so do a press outside it, Escape and the focus leaving it; the keyboard moves through the rows
// with Tab or the arrows. Texts and descriptions follow the language. UI thread only; the
// services outlive it.
class NotificationMenu final : public QWidget {
    Q_OBJECT
public:
    NotificationMenu(RealtimeProvider &realtime, I18nProvider &i18n, Navigation &navigation,
                     QWidget *parent = nullptr);

    [[nodiscard]] ui::IconButton *button() const { return m_button; }
    [[nodiscard]] PopupPanel *panel() const { return m_panel; }

private:
    void refreshButton();
    void refreshStatus();
    void rebuildPanel();
    void go(const QString &address);

    RealtimeProvider &m_realtime;
    I18nProvider &m_i18n;
    Navigation &m_navigation;
    ui::IconButton *m_button;
    PopupPanel *m_panel;
    QLabel *m_title;
    QLabel *m_status;
    QWidget *m_rows;
    QVBoxLayout *m_rowsLayout;
    ui::LiveTexts *m_texts;
};

} // namespace orv
