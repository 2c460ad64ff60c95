/*
 * Declares a page widget that owns its model and keeps raw pointers to inner parts so they can be
 * reached again after they are built. The build functions return pieces of the page, while
 * render(), renderImmo() and renderRecent() take no arguments and so work from the page's own
 * state. The accessors lend out the model and the inner widgets without passing on ownership.
 * Whether the page counts as narrow is read from m_wide alone.
 */
#pragma once

#include "jobs/records/jobsummary.h"

#include <QtCore/QSet>
#include <QtWidgets/QWidget>

#include <memory>

class QBoxLayout;
class QGridLayout;
class QLabel;
class QVBoxLayout;

namespace orv {

struct ScreenContext;

namespace ui {
class AlertBox;
class Button;
class EmptyState;
class Field;
class ListField;
class LiveTexts;
class PageHeader;
} // namespace ui

namespace account {

class DashboardModel;
class TileButton;

// The dashboard (/dashboard): greeting, the negative-balance warning, the immobilizer and
// heavy-vehicle quick starts, four counters, the wallet and tuning shortcuts and the recent
// jobs. Everything it shows comes from its DashboardModel. On narrow windows the cards stack
// and the recent rows leave out the state and the time.
class DashboardPage final : public QWidget {
    Q_OBJECT

public:
    // The counters in the order shown.
    enum Counter { OpenJobs, AwaitingPayment, Unread, Delivered };

    explicit DashboardPage(ScreenContext &context, QWidget *parent = nullptr);
    // Defined out of line because DashboardModel is only forward declared here, and the unique_ptr
    // needs the complete type to delete it.
    ~DashboardPage() override;

    // Dereferences without a check, so m_model must be set before the first call. A const page
    // still gives a mutable model, since unique_ptr does not pass constness on.
    [[nodiscard]] DashboardModel &model() const { return *m_model; }
    [[nodiscard]] QString greeting() const;
    [[nodiscard]] QWidget *negativeWarning() const { return m_negative; }
    // The enum value is the list index: Unread is 2 and reads the third tile. The tiles must
    // therefore be appended in enum order; QList::value() gives nullptr for an index past the end,
    // as before the tiles exist.
    [[nodiscard]] TileButton *counter(Counter counter) const { return m_counters.value(counter); }
    [[nodiscard]] QLabel *counterNumber(Counter counter) const { return m_numbers.value(counter); }
    [[nodiscard]] ui::ListField *brandField() const { return m_brand; }
    [[nodiscard]] ui::ListField *ecuField() const { return m_ecu; }
    [[nodiscard]] ui::Button *immoButton() const { return m_immoButton; }
    [[nodiscard]] ui::Button *menuRetryButton() const { return m_menuRetry; }
    [[nodiscard]] TileButton *heavyCard() const { return m_heavy; }
    [[nodiscard]] ui::EmptyState *emptyState() const { return m_empty; }
    [[nodiscard]] QList<TileButton *> recentRows() const;
    // m_wide starts false, so a new page reports narrow until its width has been judged.
    [[nodiscard]] bool narrow() const { return !m_wide; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildNegativeWarning();
    QWidget *buildImmoCard();
    QWidget *buildHeavyCard();
    QWidget *buildCounters();
    QWidget *buildShortcuts();
    QWidget *buildRecentCard();
    // The three labels are references to pointers, so the function can store the labels it creates
    // straight in the caller's variables.
    TileButton *buildShortcut(const QString &name, const QString &icon, QLabel *&title,
                              QLabel *&text, QLabel *&cta);
    void render();
    void renderImmo();
    void renderRecent();
    [[nodiscard]] TileButton *recentRow(const jobs::JobSummary &row);
    void applyWidth();

    // Held by reference, so the context must outlive the page.
    ScreenContext &m_context;
    // Destroyed with the members, before the QWidget base deletes the child widgets; a child must
    // not use the model in its destructor.
    std::unique_ptr<DashboardModel> m_model;
    ui::LiveTexts *m_texts;
    ui::PageHeader *m_header = nullptr;
    bool m_wide = false;
    bool m_placed = false;
    int m_form = 0;
    QWidget *m_negative = nullptr;
    QBoxLayout *m_negativeRow = nullptr;
    QBoxLayout *m_fieldRow = nullptr;
    ui::AlertBox *m_negativeBox = nullptr;
    ui::Button *m_negativeLink = nullptr;
    QBoxLayout *m_quickRow = nullptr;
    QGridLayout *m_counterGrid = nullptr;
    QList<TileButton *> m_counters;
    QList<QLabel *> m_numbers;
    QList<QWidget *> m_numberPlaceholders;
    QBoxLayout *m_shortcutRow = nullptr;
    QLabel *m_walletTitle = nullptr;
    QLabel *m_walletText = nullptr;
    // The immobilizer quick start.
    QLabel *m_immoCount = nullptr;
    QWidget *m_menuLoading = nullptr;
    QWidget *m_menuFailed = nullptr;
    ui::Button *m_menuRetry = nullptr;
    ui::AlertBox *m_menuEmpty = nullptr;
    QWidget *m_immoFields = nullptr;
    ui::ListField *m_brand = nullptr;
    ui::ListField *m_ecu = nullptr;
    ui::Field *m_brandFrame = nullptr;
    ui::Field *m_ecuFrame = nullptr;
    ui::Button *m_immoButton = nullptr;
    TileButton *m_heavy = nullptr;
    // The recent jobs.
    QWidget *m_recentLoading = nullptr;
    ui::EmptyState *m_empty = nullptr;
    QVBoxLayout *m_recentRows = nullptr;
    QList<jobs::JobSummary> m_shownRows;
    QSet<QString> m_shownUnread;
    bool m_recentShown = false;
    bool m_recentWide = false;
};

} // namespace account
} // namespace orv
