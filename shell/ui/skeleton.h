#pragma once

#include <QtCore/QVariantAnimation>
#include <QtWidgets/QWidget>

namespace orv::ui {

// A placeholder shape where content is still loading: a rounded bar with a slow sheen passing
// over it. It fills the width it is given (or `setFixedWidth`) at a fixed height. The sheen runs
// only while the shape is visible.
class Skeleton final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSheenMs = 1400;

    explicit Skeleton(int height = 14, QWidget *parent = nullptr);

    void setRadius(int radius);
    [[nodiscard]] int radius() const { return m_radius; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_radius;
    QVariantAnimation m_sheen;
};

} // namespace orv::ui
