#pragma once

#include <QtCore/QString>
#include <QtWidgets/QWidget>

class QHBoxLayout;
class QLabel;

namespace orv::ui {

// The head of a card: a leading mark (an icon on a tinted square, or a step number in a gradient
// disc, or nothing), the title and an optional subtitle, and actions at the right. Texts are plain.
class CardHeader final : public QWidget {
    Q_OBJECT

public:
    explicit CardHeader(const QString &title = {}, const QString &subtitle = {},
                        QWidget *parent = nullptr);

    void setTitle(const QString &title);
    [[nodiscard]] QString title() const;
    void setSubtitle(const QString &subtitle);
    [[nodiscard]] QString subtitle() const;
    // Either mark replaces the other; an empty name or step 0 removes it.
    void setIconName(const QString &name);
    void setStep(int step);
    [[nodiscard]] int step() const { return m_step; }
    // Appends an action after the existing ones; the header takes ownership.
    void addAction(QWidget *action);

private:
    void refreshMark();

    QLabel *m_mark;
    QLabel *m_title;
    QLabel *m_subtitle;
    QHBoxLayout *m_actions;
    QString m_iconName;
    int m_step = 0;
};

} // namespace orv::ui
