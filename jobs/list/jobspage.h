#pragma once

#include <QtWidgets/QWidget>

#include <memory>

class QBoxLayout;
class QLabel;
class QLineEdit;

namespace orv {

struct ScreenContext;

namespace ui {
class AlertBox;
class Button;
class EmptyState;
class Field;
class ListTable;
class ListView;
class LiveTexts;
class PageHeader;
class Toggle;
} // namespace ui

namespace jobs {

class DateField;
class JobListModel;

// The jobs screen (/jobs): the page header with Refresh and New request, the filter card (plate,
// From and To, Search, Show all, the date-order warning, the open switch, the count line) and
// the list card (placeholder rows, the error notice, the empty state, the rows as a table on
// wide windows and as a list on narrow ones, Show older jobs). Everything it shows comes from
// its JobListModel; the rows are painted by the list kit, never a widget per row.
//
// Widths: from the large class a table with every column; medium, the table without Submitted;
// below, the list.
class JobsPage final : public QWidget {
    Q_OBJECT

public:
    explicit JobsPage(ScreenContext &context, QWidget *parent = nullptr);
    ~JobsPage() override;

    [[nodiscard]] JobListModel &model() const { return *m_model; }
    [[nodiscard]] ui::ListTable *table() const { return m_table; }
    [[nodiscard]] ui::ListView *list() const { return m_list; }
    [[nodiscard]] ui::Button *refreshButton() const { return m_refresh; }
    [[nodiscard]] ui::Button *searchButton() const { return m_search; }
    [[nodiscard]] ui::Button *showAllButton() const { return m_showAll; }
    [[nodiscard]] ui::Button *loadMoreButton() const { return m_loadMore; }
    [[nodiscard]] ui::Toggle *openSwitch() const { return m_openOnly; }
    [[nodiscard]] QLineEdit *plateEdit() const { return m_plate; }
    [[nodiscard]] DateField *fromEdit() const { return m_from; }
    [[nodiscard]] DateField *toEdit() const { return m_to; }
    [[nodiscard]] ui::AlertBox *warningBox() const { return m_warning; }
    [[nodiscard]] ui::AlertBox *errorBox() const { return m_error; }
    [[nodiscard]] ui::EmptyState *emptyState() const { return m_empty; }
    [[nodiscard]] QLabel *countLabel() const { return m_count; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildFilterCard();
    QWidget *buildListCard();
    void render();
    void renderForm();
    void applyWidth();
    void fitRows();

    ScreenContext &m_context;
    std::unique_ptr<JobListModel> m_model;
    ui::LiveTexts *m_texts;
    ui::PageHeader *m_header = nullptr;
    ui::Button *m_refresh = nullptr;
    ui::Button *m_new = nullptr;
    QLineEdit *m_plate = nullptr;
    DateField *m_from = nullptr;
    DateField *m_to = nullptr;
    ui::Field *m_plateField = nullptr;
    ui::Field *m_fromField = nullptr;
    ui::Field *m_toField = nullptr;
    QBoxLayout *m_filterRow = nullptr;
    ui::Button *m_search = nullptr;
    ui::Button *m_showAll = nullptr;
    ui::AlertBox *m_warning = nullptr;
    ui::Toggle *m_openOnly = nullptr;
    QWidget *m_countRow = nullptr;
    QLabel *m_countDot = nullptr;
    QLabel *m_count = nullptr;
    ui::AlertBox *m_error = nullptr;
    ui::ListTable *m_table = nullptr;
    ui::ListView *m_list = nullptr;
    ui::EmptyState *m_empty = nullptr;
    ui::Button *m_loadMore = nullptr;
};

} // namespace jobs

} // namespace orv
