#pragma once

#include <QtWidgets/QWidget>

namespace orv {

struct ScreenContext;
class JobDetailModel;

namespace ui {
class EmptyState;
class ListModel;
class ListView;
class LiveTexts;
} // namespace ui

// The Timeline tab: the events the server recorded for the job, newest first, each as its event
// label (else its state label, else the text as written, so legacy Italian entries read in the
// interface language) with its date and time; the newest carries the highlighted marker. An
// empty state when there is none. Rows are painted by the list kit, no widget per entry.
class TimelineTab final : public QWidget {
    Q_OBJECT

public:
    TimelineTab(ScreenContext &context, JobDetailModel &model, QWidget *parent = nullptr);

    [[nodiscard]] ui::ListModel *listModel() const { return m_rows; }
    [[nodiscard]] ui::ListView *listView() const { return m_view; }

private:
    void render();

    ScreenContext &m_context;
    JobDetailModel &m_model;
    ui::LiveTexts *m_texts;
    ui::ListModel *m_rows;
    ui::ListView *m_view;
    ui::EmptyState *m_empty;
};

} // namespace orv
