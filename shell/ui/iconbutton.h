#pragma once

#include <QtCore/QString>
#include <QtWidgets/QAbstractButton>

namespace orv::ui {

// A square button that shows only an icon. Its label is required: it is the accessible name and
// the tooltip at once. An optional badge sits on the top-right corner:
//   - a count: above 99 it reads "99+", another non-zero count reads itself, zero shows nothing;
//   - a dot: a badge that is not a number (something is new, without a count);
//   - none.
// Space and Enter click it when focused.
class IconButton final : public QAbstractButton {
    Q_OBJECT

public:
    enum class Size { Small, Medium, Large };
    static constexpr int kBadgeCap = 99;

    IconButton(const QString &iconName, const QString &label, QWidget *parent = nullptr);

    void setIconName(const QString &name);
    [[nodiscard]] QString iconName() const { return m_iconName; }
    // Sets the accessible name and the tooltip.
    void setLabel(const QString &label);
    [[nodiscard]] QString label() const { return m_label; }
    void setButtonSize(Size size);
    [[nodiscard]] Size buttonSize() const { return m_size; }

    void setBadgeCount(int count);
    void setBadgeDot();
    void clearBadge();
    // What the badge shows: "", "7", "99+"; a dot shows as "".
    [[nodiscard]] QString badgeText() const;
    [[nodiscard]] bool hasBadgeDot() const { return m_badge == Badge::Dot; }
    [[nodiscard]] bool isBadgeVisible() const;

    // The text a count reads as.
    [[nodiscard]] static QString badgeTextFor(int count);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    enum class Badge { None, Count, Dot };
    [[nodiscard]] int side() const;
    void describeBadge();

    QString m_iconName;
    QString m_label;
    Size m_size = Size::Medium;
    Badge m_badge = Badge::None;
    int m_count = 0;
};

} // namespace orv::ui
