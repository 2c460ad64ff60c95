#pragma once

#include <QtCore/QTimer>
#include <QtGui/QColor>
#include <QtWidgets/QWidget>

class QPainter;

namespace orv::ui {

// A turning arc that says "working". It turns only while visible, so hidden spinners cost
// nothing. Not focusable; its accessible name is the busy text of whoever shows it.
class Spinner final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kDefaultSize = 20;
    // Degrees per step and the step interval: one turn in a little under a second.
    static constexpr int kStepDegrees = 12;
    static constexpr int kStepMs = 30;

    explicit Spinner(int size = kDefaultSize, QWidget *parent = nullptr);

    // The arc's colour; the accent colour unless set.
    void setColour(const QColor &colour);
    [[nodiscard]] QColor colour() const { return m_colour; }
    [[nodiscard]] bool isSpinning() const { return m_timer.isActive(); }

    QSize sizeHint() const override;

    // Draws the spinner into `rect` at rotation `angle` (degrees): a faint full ring under a
    // quarter arc. Shared with the buttons that show a spinner in place of their icon.
    static void paint(QPainter &painter, const QRectF &rect, int angle, const QColor &colour);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_size;
    int m_angle = 0;
    QColor m_colour;
    QTimer m_timer;
};

} // namespace orv::ui
