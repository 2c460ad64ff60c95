#pragma once

#include <QtCore/QString>
#include <QtWidgets/QWidget>

class QBoxLayout;
class QHBoxLayout;
class QLabel;

namespace orv::ui {

// The head of a page: a small upper-case caption (eyebrow), the title, a subtitle, and actions
// (buttons) at the right. Below the small width class the actions move under the texts. Empty
// texts take no space. Texts are plain.
class PageHeader final : public QWidget {
    Q_OBJECT

public:
    explicit PageHeader(const QString &title = {}, const QString &subtitle = {},
                        QWidget *parent = nullptr);

    void setEyebrow(const QString &eyebrow);
    [[nodiscard]] QString eyebrow() const;
    void setTitle(const QString &title);
    [[nodiscard]] QString title() const;
    void setSubtitle(const QString &subtitle);
    [[nodiscard]] QString subtitle() const;
    // Appends an action after the existing ones; the header takes ownership.
    void addAction(QWidget *action);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QBoxLayout *m_layout;
    QLabel *m_eyebrow;
    QLabel *m_title;
    QLabel *m_subtitle;
    QHBoxLayout *m_actions;
};

} // namespace orv::ui
