#pragma once

#include <QtWidgets/QProgressBar>

namespace orv::ui {

// A thin rounded bar filled with the main gradient. It takes a fraction, clamped to 0..1 (a NaN
// counts as 0), and tells screen readers the percentage rounded to a whole number: the accessible
// value is that percentage (0..100) and its text reads "42%". The bar itself is drawn at the exact
// fraction.
class ProgressBar final : public QProgressBar {
    Q_OBJECT

public:
    static constexpr int kHeight = 8;

    explicit ProgressBar(QWidget *parent = nullptr);

    void setFraction(double fraction);
    [[nodiscard]] double fraction() const { return m_fraction; }
    // The whole percentage announced for the current fraction.
    [[nodiscard]] int percent() const { return value(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_fraction = 0.0;
};

} // namespace orv::ui
