#pragma once

#include "jobs/detail/casedialog.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <memory>

class QVBoxLayout;

namespace orv {

struct ScreenContext;
class JobDetailBackend;
class JobDetailModel;

namespace ui {
class Button;
class LiveTexts;
} // namespace ui

// The Requests tab: a card with one button per kind of case the server offers now (cancel in the
// danger style) and, once the delivery was unlocked, until when a revision may be asked; then
// the customer's cases with their state, date, reason and the administrator's reply, or the
// empty state. A button opens the case dialog for its kind. Redrawn at every change of the
// record or the language.
class RequestsTab final : public QWidget {
    Q_OBJECT

public:
    RequestsTab(ScreenContext &context, JobDetailModel &model, QWidget *parent = nullptr);

    // The button of a kind; null when it is not offered.
    [[nodiscard]] ui::Button *kindButton(const QString &kind) const;
    // The deadline line, empty when there is none.
    [[nodiscard]] QString deadlineText() const;
    [[nodiscard]] QWidget *actionsCard() const;
    [[nodiscard]] QList<QWidget *> caseCards() const;
    [[nodiscard]] bool showsEmptyState() const;
    // The dialog while one is open.
    [[nodiscard]] CaseDialog *dialog() const { return m_dialog; }
    // Opens the dialog of `kind`, as its button does.
    void openDialog(const QString &kind);

private:
    void render();

    ScreenContext &m_context;
    JobDetailModel &m_model;
    ui::LiveTexts *m_texts;
    QVBoxLayout *m_column;
    QPointer<CaseDialog> m_dialog;
};

} // namespace orv
