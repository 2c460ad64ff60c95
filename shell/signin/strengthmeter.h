#pragma once

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

namespace orv {

// Four bars under a new password: the first `score` bars are lit (amber for 1, the accent colour
// for 2 and 3, green for 4), the others dim. The score comes from passwordStrength(); the meter
// only shows it and never blocks anything. Its owner names it in words for assistive tools
// ("Password strength: weak"); it is never a Tab stop.
class StrengthMeter final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kBars = 4;

    explicit StrengthMeter(QWidget *parent = nullptr);

    // Clamped to 0..4.
    void setScore(int score);
    [[nodiscard]] int score() const { return m_score; }
    // The colour of a lit bar at `score` (1..4).
    [[nodiscard]] static QColor litColour(int score);
    // The colour bar `index` (0..3) is drawn in at `score`.
    [[nodiscard]] static QColor barColour(int index, int score);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_score = 0;
};

} // namespace orv
