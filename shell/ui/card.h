#pragma once

#include <QtWidgets/QFrame>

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

} // namespace orv::ui
