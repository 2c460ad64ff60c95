#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QFrame>

class QVBoxLayout;

namespace orv {

// A panel that drops down from a button of the header (the account menu, the notification
// menu). It floats over the window's content, right-aligned under its anchor, and closes when
// the mouse is pressed anywhere outside it (a press on the anchor is left to the anchor, which
// toggles it), Escape is pressed or the focus moves to a widget outside it. The content goes
// into `contentLayout`.
//
// Keyboard: its entries are the focusable widgets inside it, in tab order; opening it focuses
// the first (`opened` fires after that, so a user of the panel may focus another). Up and Down move
// between them (wrapping), Home and End go to the first and the last; Tab past the last entry
// or Shift+Tab before the first closes the panel. Closing while the focus is inside puts the
// focus back on the anchor. The panel is a child of the anchor's window and goes with the
// anchor when the anchor is destroyed.
class PopupPanel final : public QFrame {
    Q_OBJECT
public:
    PopupPanel(QWidget *anchor, int width);
    ~PopupPanel() override;

    [[nodiscard]] QVBoxLayout *contentLayout() const { return m_layout; }
    [[nodiscard]] bool isOpen() const { return isVisible(); }
    // The focusable widgets inside, in tab order.
    [[nodiscard]] QList<QWidget *> entries() const;

public Q_SLOTS:
    void open();
    void close();
    void toggle();

Q_SIGNALS:
    void opened();
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place();
    void onFocusChanged(QWidget *now);
    // Handles the menu keys of an entry; true when the key was taken.
    bool moveFocus(int key, Qt::KeyboardModifiers modifiers);

    QPointer<QWidget> m_anchor;
    QVBoxLayout *m_layout;
};

} // namespace orv
