#pragma once

#include "requests/wizard/stepindicator.h"

#include <QtWidgets/QWidget>

namespace orv {

// The step indicator of a request flow: a marker per step on a line filled up to the current
// step; a check mark on done steps, else the step's number, the current one highlighted; under
// each its label and value, the value shortened to fit with the whole value as hover text. In a
// narrow window the labels give way to one line: "3/8 · Engine".
class StepIndicatorView final : public QWidget {
    Q_OBJECT
public:
    explicit StepIndicatorView(QWidget *parent = nullptr);

    void setSteps(const QList<WizardStep> &steps);
    [[nodiscard]] const QList<WizardStep> &steps() const { return m_steps; }
    void setNarrow(bool narrow);
    [[nodiscard]] bool isNarrow() const { return m_narrow; }
    // The one-line form of the narrow window.
    [[nodiscard]] QString summaryLine() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    [[nodiscard]] qreal centreX(int index) const;
    [[nodiscard]] qreal slotWidth() const;
    void describe();

    QList<WizardStep> m_steps;
    bool m_narrow = false;
};

} // namespace orv
