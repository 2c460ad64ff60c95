#pragma once

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtWidgets/QWidget>

class QLabel;
class QVBoxLayout;

namespace orv::ui {

// "Nothing here": a large icon in a soft circle, a title, an optional text and an optional action
// (typically a ui::Button), centred in the space it gets. Texts are plain.
class EmptyState final : public QWidget {
    Q_OBJECT

public:
    explicit EmptyState(const QString &title = {}, const QString &text = {},
                        const QString &iconName = QStringLiteral("inbox"),
                        QWidget *parent = nullptr);

    void setIconName(const QString &name);
    [[nodiscard]] QString iconName() const { return m_iconName; }
    void setTitle(const QString &title);
    [[nodiscard]] QString title() const;
    void setText(const QString &text);
    [[nodiscard]] QString text() const;
    // Shows `action` under the texts; the state takes ownership and deletes any earlier one.
    void setAction(QWidget *action);
    [[nodiscard]] QWidget *action() const { return m_action; }

private:
    QString m_iconName;
    QLabel *m_icon;
    QLabel *m_title;
    QLabel *m_text;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_action;
};

} // namespace orv::ui
