#pragma once

#include <QtCore/QString>
#include <QtCore/QVariantAnimation>
#include <QtWidgets/QAbstractButton>

namespace orv::ui {

// An on/off switch with a label and an optional description under it, the switch at the right
// end of the row. The whole row is the control: a click anywhere, Space or Enter toggles it, and screen
// readers see a check box named by the label. `toggled(bool)` reports changes.
class Toggle final : public QAbstractButton {
    Q_OBJECT

public:
    explicit Toggle(const QString &label = {}, const QString &description = {},
                    QWidget *parent = nullptr);

    void setLabel(const QString &label);
    [[nodiscard]] QString label() const { return m_label; }
    void setDescription(const QString &description);
    [[nodiscard]] QString description() const { return m_description; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    [[nodiscard]] int textWidthFor(int width) const;
    [[nodiscard]] int textHeight(int textWidth) const;

    QString m_label;
    QString m_description;
    // 0 = off, 1 = on; animated between them.
    QVariantAnimation m_knob;
};

} // namespace orv::ui
