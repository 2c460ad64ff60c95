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
// Keyboard: the strip is one Tab stop (the selected tab); Left/Right move the selection to the
// previous/next tab, wrapping, Home/End to the first/last, and the focus follows.
// `currentChanged` fires on every change of the selection, by the user or by `setCurrentIndex`.
class Tabs final : public QWidget {
    Q_OBJECT

public:
    explicit Tabs(QWidget *parent = nullptr);

    // Appends a tab; `name` (a stable key such as "Chat") makes the tab's object name "tab-<name>".
    // The first tab added becomes the selected one. Returns its index.
    int addTab(const QString &label, const QString &name = {});
    void setTabLabel(int index, const QString &label);
    [[nodiscard]] QString tabLabel(int index) const;
    void setTabCount(int index, int count);
    [[nodiscard]] int tabCount(int index) const;
    void setTabDot(int index, bool dot);
    [[nodiscard]] bool tabDot(int index) const;
    [[nodiscard]] int count() const { return static_cast<int>(m_tabs.size()); }

    void setCurrentIndex(int index);
    [[nodiscard]] int currentIndex() const { return m_current; }
    [[nodiscard]] QAbstractButton *tabButton(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void currentChanged(int index);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Keyboard moves focus with TabFocusReason (the focus ring shows), clicks without.
    void select(int index, bool focus, Qt::FocusReason reason = Qt::OtherFocusReason);

    QScrollArea *m_scroller;
    QWidget *m_strip;
    QHBoxLayout *m_row;
    QList<TabButton *> m_tabs;
    int m_current = -1;
};

} // namespace orv::ui
