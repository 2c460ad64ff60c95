#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtWidgets/QWidget>

class QAbstractButton;
class QHBoxLayout;

namespace orv::ui {

class SegmentButton;

// A two-or-more-way switch: segments side by side in one track, exactly one selected. Screen
// readers see a group of radio buttons.
//
// Keyboard: one Tab stop (the selected segment); Left/Right (and Up/Down) select the
// previous/next segment, wrapping, Home/End the first/last. `currentChanged` fires on every
// change of the selection, by the user or by `setCurrentIndex`.
class SegmentedControl final : public QWidget {
    Q_OBJECT

public:
    explicit SegmentedControl(QWidget *parent = nullptr);

    // Appends a segment with an optional icon (a ui::Icon name); `name` makes its object name
    // "segment-<name>". The first segment added becomes the selected one. Returns its index.
    int addSegment(const QString &label, const QString &name = {}, const QString &iconName = {});
    void setSegmentLabel(int index, const QString &label);
    [[nodiscard]] QString segmentLabel(int index) const;
    [[nodiscard]] int count() const { return static_cast<int>(m_segments.size()); }
    [[nodiscard]] QAbstractButton *segmentButton(int index) const;

    void setCurrentIndex(int index);
    [[nodiscard]] int currentIndex() const { return m_current; }
    // Segments share the width equally and the control fills its row.
    void setFullWidth(bool fullWidth);

Q_SIGNALS:
    void currentChanged(int index);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Keyboard moves focus with TabFocusReason (the focus ring shows), clicks without.
    void select(int index, bool focus, Qt::FocusReason reason = Qt::OtherFocusReason);

    QHBoxLayout *m_row;
    QList<SegmentButton *> m_segments;
    int m_current = -1;
    bool m_fullWidth = false;
};

} // namespace orv::ui
