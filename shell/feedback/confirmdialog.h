#pragma once

#include "shell/ui/button.h"
#include "shell/ui/modal.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

namespace orv {

class FeedbackProvider;
class I18nProvider;

// Draws the feedback provider's confirmation: a small modal dialog over `host` with the title
// (or the program's name), the message, Cancel and the confirming button (danger style when
// asked), which has the initial focus. The confirming button answers true; Cancel, the close
// button, Escape and the backdrop answer false.
class ConfirmDialog final : public QObject {
    Q_OBJECT
public:
    ConfirmDialog(FeedbackProvider &feedback, I18nProvider &i18n, QWidget *host);
    ~ConfirmDialog() override;

    // The open dialog, for tests; null when none is open.
    [[nodiscard]] ui::Modal *modal() const { return m_modal; }
    [[nodiscard]] ui::Button *confirmButton() const { return m_confirm; }
    [[nodiscard]] ui::Button *cancelButton() const { return m_cancel; }

private:
    void open();
    void closeQuietly();

    FeedbackProvider &m_feedback;
    I18nProvider &m_i18n;
    QPointer<QWidget> m_host;
    QPointer<ui::Modal> m_modal;
    QPointer<ui::Button> m_confirm;
    QPointer<ui::Button> m_cancel;
};

} // namespace orv
