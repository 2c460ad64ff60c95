#pragma once

#include "core/transfer/filetransfer.h"
#include "requests/widgets/summarypanel.h"
#include "requests/wizard/stepindicator.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace orv {

class DetailsStep;
class FilesStep;
class FunctionsPanel;
class StepCard;
class StepIndicatorView;
class WizardEngine;
struct ShellContext;

namespace ui {
class Button;
class LiveTexts;
class PageHeader;
} // namespace ui

// What a request flow gives the shared page: its texts, its steps, its vehicle step and the
// vehicle lines of the summary. The functions read the flow's state whenever the page draws.
struct WizardPageSettings {
    QString eyebrowKey;
    QString titleKey;
    QString subtitleKey;
    std::function<QList<WizardStep>()> steps;
    // The vehicle step (step 1), owned by the page once given.
    QWidget *vehicleStep = nullptr;
    std::function<QList<SummaryLine>()> summary;
    // The date of the flow's data (as the data file writes it), empty while unknown.
    std::function<QString()> generated;
    QString generatedLabelKey = QStringLiteral("wiz.dataUpdated");
    // An optional block above the step indicator, owned by the page once given.
    QWidget *intro = nullptr;
};

// The page every request flow shares: the header with Clear, the intro, the step indicator, and
// two columns — the four steps (vehicle, functions, details, files) with the date line under
// them, and the summary panel, which stays in view while the page scrolls. A narrow window puts
// the summary under the steps. The engine drives everything; the page only binds.
class WizardPage final : public QWidget {
    Q_OBJECT
public:
    // Below this width the page has one column.
    static constexpr int kTwoColumnsFrom = 1000;

    WizardPage(ShellContext &context, WizardEngine &engine, WizardPageSettings settings,
               QWidget *parent = nullptr);
    ~WizardPage() override;

    [[nodiscard]] ui::Button *clearButton() const { return m_clear; }
    [[nodiscard]] StepIndicatorView *stepIndicator() const { return m_indicator; }
    [[nodiscard]] FunctionsPanel *functions() const { return m_functions; }
    [[nodiscard]] StepCard *functionsCard() const { return m_functionsCard; }
    [[nodiscard]] DetailsStep *details() const { return m_details; }
    [[nodiscard]] FilesStep *files() const { return m_files; }
    [[nodiscard]] SummaryPanel *summary() const { return m_summary; }
    [[nodiscard]] bool isTwoColumns() const { return m_twoColumns; }
    [[nodiscard]] QString footerText() const;

    // Draws what depends on the flow's own state again (its vehicle step changed).
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void render();
    void arrange();
    void followScroll();
    void confirmReset();
    void addFiles(const QList<LocalFile> &files);

    ShellContext &m_context;
    WizardEngine &m_engine;
    WizardPageSettings m_settings;
    ui::LiveTexts *m_texts;
    ui::PageHeader *m_header;
    ui::Button *m_clear;
    StepIndicatorView *m_indicator;
    QBoxLayout *m_columns;
    QWidget *m_main;
    QVBoxLayout *m_mainLayout;
    QWidget *m_side;
    StepCard *m_functionsCard;
    FunctionsPanel *m_functions;
    DetailsStep *m_details;
    FilesStep *m_files;
    QLabel *m_footer;
    SummaryPanel *m_summary;
    QPointer<QScrollArea> m_scroll;
    bool m_twoColumns = true;
    bool m_arranged = false;
};

} // namespace orv
