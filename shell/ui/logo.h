#pragma once

#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

namespace orv::ui {

// The program's logo mark: a ring and cross-hair in the cyan-to-blue gradient, drawn at any size.
// While pulsing (the splash screen) its opacity breathes slowly.
class LogoMark final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPulsePeriodMs = 1800;

    explicit LogoMark(int size = 32, QWidget *parent = nullptr);

    void setPulsing(bool pulsing);
    [[nodiscard]] bool isPulsing() const { return m_pulse.isActive(); }

    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_size;
    QTimer m_pulse;
    qint64 m_pulseStart = 0;
};

// The wordmark "ORVANTA" followed by " GLOBAL" in the accent colour.
class Wordmark final : public QWidget {
    Q_OBJECT
public:
    explicit Wordmark(int pixelSize = 16, QWidget *parent = nullptr);

    // The words as read by assistive technology and tests.
    [[nodiscard]] static QString text();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] QFont wordFont() const;

    int m_pixelSize;
};

} // namespace orv::ui
