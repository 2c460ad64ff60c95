#pragma once

#include <QtCore/QString>
#include <QtWidgets/QCheckBox>

namespace orv::ui {

// The check box, drawn from the theme: a rounded box that fills with the main gradient and a
// check mark when ticked (a dash when partly ticked), the label at its right. The box and the
// label are one click target; Enter toggles it as Space does, and the keyboard focus rings the
// whole control. Behaves as QCheckBox in every other way (Space toggles,
// `toggled`/`checkStateChanged` report, screen readers see a check box named by the label).
// "&" in the label is a plain character.
class CheckBox final : public QCheckBox {
    Q_OBJECT

public:
    static constexpr int kBoxSize = 18;

    explicit CheckBox(const QString &label = {}, QWidget *parent = nullptr);

    // Hides QAbstractButton::setText so that "&" is shown as written.
    void setText(const QString &label);
    [[nodiscard]] QString label() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
};

} // namespace orv::ui
