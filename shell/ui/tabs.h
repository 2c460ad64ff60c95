#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtWidgets/QWidget>

class QAbstractButton;
class QHBoxLayout;
class QScrollArea;

namespace orv::ui {

class TabButton;

// A row of tabs over a hairline; the selected tab is underlined with the main gradient. Each tab
// may carry a count bubble (shown when the count is not zero) and a dot (something unseen). The
// strip only selects: the screen shows the page of `currentIndex`.
//
// When the tabs are wider than the strip (narrow windows) the row scrolls sideways, and the
// selected tab is always scrolled into view.
//
// Two looks: the underlined row of page tabs, and pills (a rounded button per tab with an
// optional pictogram and count badge) for choosing a kind of thing, such as a vehicle type.
//
// Keyboard: the strip is one Tab stop (the selected tab); Left/Right move the selection to the
// previous/next tab, wrapping, Home/End to the first/last, and the focus follows.
// `currentChanged` fires on every change of the selection, by the user or by `setCurrentIndex`;
// `activated` on every choice of the user (click, Enter, arrows), also of the current tab.
// With `setSelectionFollowsUser(false)` the owner decides: a choice only emits `activated`, and
// the selection moves when the owner calls `setCurrentIndex`.
class Tabs final : public QWidget {
    Q_OBJECT

public:
    enum class Style { Underline, Pills };

    explicit Tabs(QWidget *parent = nullptr);

    void setTabStyle(Style style);
    [[nodiscard]] Style tabStyle() const { return m_style; }
    void setSelectionFollowsUser(bool follows) { m_followsUser = follows; }

    // Appends a tab; `name` (a stable key such as "Chat") makes the tab's object name "tab-<name>".
    // The first tab added becomes the selected one. Returns its index.
    int addTab(const QString &label, const QString &name = {});
    void setTabLabel(int index, const QString &label);
    [[nodiscard]] QString tabLabel(int index) const;
    void setTabCount(int index, int count);
    [[nodiscard]] int tabCount(int index) const;
    void setTabDot(int index, bool dot);
    [[nodiscard]] bool tabDot(int index) const;
    // A pictogram before the label (pills only); empty for none.
    void setTabIcon(int index, const QString &iconName);
    [[nodiscard]] int count() const { return static_cast<int>(m_tabs.size()); }
    // Removes every tab; nothing is selected afterwards.
    void clear();

    // -1 selects nothing.
    void setCurrentIndex(int index);
    [[nodiscard]] int currentIndex() const { return m_current; }
    [[nodiscard]] QAbstractButton *tabButton(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void currentChanged(int index);
    void activated(int index);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Keyboard moves focus with TabFocusReason (the focus ring shows), clicks without.
    void select(int index, bool focus, Qt::FocusReason reason = Qt::OtherFocusReason);
    // A choice of the user: selects (unless the owner decides), focuses, tells.
    void choose(int index, Qt::FocusReason reason);
    void applyStyle();

    QScrollArea *m_scroller;
    QWidget *m_strip;
    QHBoxLayout *m_row;
    QList<TabButton *> m_tabs;
    int m_current = -1;
    Style m_style = Style::Underline;
    bool m_followsUser = true;
};

} // namespace orv::ui
