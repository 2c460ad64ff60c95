#pragma once

#include "shell/feedback/feedbackprovider.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QVBoxLayout;

namespace orv {

class I18nProvider;

namespace ui {
class LiveTexts;
}

// Draws the feedback provider's toasts over `host` (the window's root widget): stacked at the
// top centre on narrow windows and at the bottom right on wide ones, newest last. Each toast has
// its tone's icon and colour, the title in bold, the body, the action as a text button and a
// close button; a new toast is announced politely and presents itself to assistive tools as an
// alert. A toast keeps its countdown while the pointer is over it or the focus is inside it; when
// it closes with the focus inside, the focus goes back where it was before it entered the toasts.
// Cards stay as they are while their toast is listed. Lives as a child of `host`.
class ToastStack final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kToastWidth = 360;
    static constexpr int kMargin = 16;

    ToastStack(FeedbackProvider &feedback, I18nProvider &i18n, QWidget *host);

    // Where the stack sits in the host at its current width: top centre or bottom right.
    [[nodiscard]] bool isTopCentre() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void place();
    void followFocus(QWidget *old, QWidget *now);

    FeedbackProvider &m_feedback;
    I18nProvider &m_i18n;
    ui::LiveTexts *m_texts;
    QVBoxLayout *m_column;
    QPointer<QWidget> m_returnFocus;
};

} // namespace orv
