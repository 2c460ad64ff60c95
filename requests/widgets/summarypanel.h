#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtWidgets/QFrame>

#include <functional>
#include <utility>

class QLabel;
class QVBoxLayout;

namespace orv {

class I18nProvider;
class WizardEngine;

namespace ui {
class AlertBox;
class Button;
class LiveTexts;
class ProgressBar;
} // namespace ui

// A line of the vehicle part of the summary: its label and value (empty shows "—").
struct SummaryLine {
    QString label;
    QString value;
};

// The summary panel of a request flow, top to bottom: the vehicle lines the flow gives, the
// functions (the price's lines when it has them), the files, the price box or the quote notice,
// the balance and the low-balance notice, what the server requires that the flow cannot ask,
// what is missing, the problem (closable), the submission's status and progress, the submit
// button and, while uploading, the cancel button. Server texts are shown as plain text.
class SummaryPanel final : public QFrame {
    Q_OBJECT
public:
    SummaryPanel(WizardEngine &engine, I18nProvider &i18n,
                 std::function<QList<SummaryLine>()> vehicleLines, QWidget *parent = nullptr);

    [[nodiscard]] ui::Button *submitButton() const { return m_submit; }
    [[nodiscard]] ui::Button *cancelButton() const { return m_cancel; }
    // Every text the panel shows, in order (for tests).
    [[nodiscard]] QStringList shownTexts() const;

    // Draws again (after a change of what the vehicle lines read).
    void render();

Q_SIGNALS:
    void submitRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void renderFunctions();
    [[nodiscard]] QLabel *label(QWidget *parent, const QString &text, int style, bool wrap = true);

    WizardEngine &m_engine;
    I18nProvider &m_i18n;
    std::function<QList<SummaryLine>()> m_vehicleLines;
    ui::LiveTexts *m_texts;
    QWidget *m_vehicle;
    QWidget *m_functions;
    QLabel *m_files;
    QWidget *m_priceBox;
    QLabel *m_normal;
    QLabel *m_total;
    QLabel *m_savings;
    QLabel *m_calculating;
    QLabel *m_tier;
    QLabel *m_chargeNotice;
    QLabel *m_quoteNotice;
    QLabel *m_balance;
    QLabel *m_lowBalance;
    ui::AlertBox *m_requires;
    QLabel *m_missing;
    ui::AlertBox *m_problem;
    QLabel *m_status;
    ui::ProgressBar *m_progress;
    ui::Button *m_submit;
    ui::Button *m_cancel;
};

} // namespace orv
