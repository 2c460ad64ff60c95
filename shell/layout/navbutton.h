#pragma once

#include "shell/layout/navitems.h"

#include <QtWidgets/QAbstractButton>

namespace orv {

// A navigation link of the main layout: icon and label, highlighted while active, with an
// optional marker dot. Drawn three ways: in the header (icon beside label), as a drawer or menu
// row (full width), and as a bottom-bar cell (icon above a short label). It knows its item, so
// it follows the current path and the unread jobs by itself; an item without a path (the
// bottom bar's menu cell) is never active. Enter and Space press it.
class NavButton final : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { Header, Row, Cell };

    NavButton(Kind kind, const NavItem &item, QWidget *parent = nullptr);

    [[nodiscard]] const NavItem &item() const { return m_item; }
    // Active while `currentPath` is the item's address or lies below it.
    void followPath(const QString &currentPath);
    // The marker dot, for the item that marks unread jobs.
    void followUnreadJobs(bool unread);

    void setLabel(const QString &label);
    [[nodiscard]] QString label() const { return m_label; }
    // What assistive tools hear after the label while the item is the current page (translated
    // by the owner: "Current page").
    void setCurrentText(const QString &text);
    void setActive(bool active);
    [[nodiscard]] bool isActive() const { return m_active; }
    void setMarker(bool marker);
    [[nodiscard]] bool hasMarker() const { return m_marker; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void describe();

    Kind m_kind;
    NavItem m_item;
    QString m_label;
    QString m_currentText;
    bool m_active = false;
    bool m_marker = false;
};

} // namespace orv
