#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QFrame>

class QVBoxLayout;

namespace orv {

// A panel that drops down from a button of the header (the account menu, the notification
// menu). It floats over the window's content, right-aligned under its anchor, and closes when
// the mouse is pressed anywhere outside it (a press on the anchor is left to the anchor, which
// toggles it) or Escape is pressed. The content goes into `contentLayout`.
class PopupPanel final : public QFrame {
    Q_OBJECT
public:
    PopupPanel(QWidget *anchor, int width);
    ~PopupPanel() override;

    [[nodiscard]] QVBoxLayout *contentLayout() const { return m_layout; }
    [[nodiscard]] bool isOpen() const { return isVisible(); }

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

    QPointer<QWidget> m_anchor;
    QVBoxLayout *m_layout;
};

} // namespace orv
