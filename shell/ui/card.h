#pragma once

#include <QtWidgets/QFrame>

class QColor;
class QPainter;

namespace orv::ui {

// The rounded surface that groups content on a page (and the panel of dialogs): a fill one step
// above the background and a hairline border. It sets no layout; content goes in a layout with
// `kPadding` margins by convention.
class Card final : public QFrame {
    Q_OBJECT

public:
    enum class Surface { Base, Raised };
    static constexpr int kPadding = 20;

    explicit Card(QWidget *parent = nullptr);

    void setSurface(Surface surface);
    [[nodiscard]] Surface surface() const { return m_surface; }
    void setRadius(int radius);
    [[nodiscard]] int radius() const { return m_radius; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Surface m_surface = Surface::Base;
    int m_radius;
};

// Paints a card's surface into `rect`: `fill` inside a one-pixel `border`, corners rounded by
// `radius`, antialiased, exactly as a QPainter rounded rectangle inset by half a pixel.
void paintPanel(QPainter &painter, const QRect &rect, int radius, const QColor &border,
                const QColor &fill);

} // namespace orv::ui
