#pragma once

#include <QtWidgets/QAbstractButton>

namespace orv {

// A navigation link of the main layout: icon and label, highlighted while active, with an
// optional marker dot. Drawn three ways: in the header (icon beside label), as a drawer or menu
// row (full width), and as a bottom-bar cell (icon above a short label).
class NavButton final : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { Header, Row, Cell };

    NavButton(Kind kind, const QString &iconName, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    [[nodiscard]] QString label() const { return m_label; }
    void setActive(bool active);
    [[nodiscard]] bool isActive() const { return m_active; }
    void setMarker(bool marker);
    [[nodiscard]] bool hasMarker() const { return m_marker; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void describe();

    Kind m_kind;
    QString m_iconName;
    QString m_label;
    bool m_active = false;
    bool m_marker = false;
};

} // namespace orv
