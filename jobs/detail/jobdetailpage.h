#pragma once

#include "jobs/records/jobrecord.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

class QStackedLayout;
class QVBoxLayout;

namespace orv {

struct ScreenContext;
class ChatTab;
class DeliveryTab;
class DetailsTab;
class FileDownloads;
class JobDetailBackend;
class JobDetailModel;
class JobHeader;
class OriginalsSender;
class QuoteActions;
class QuoteTab;
class RequestsTab;
class ShortfallPayer;
class TimelineTab;

namespace ui {
class Button;
class EmptyState;
class LiveTexts;
class Tabs;
} // namespace ui

// The job detail at /jobs/:id: a loading indicator until the record arrives; the not-found card
// while no record is held; otherwise the back link, the header card with its tab bar (Chat with
// the number of messages, dots on unread sections) and the current tab's content. The tab's
// content is built when the tab is shown and dropped when another is (the composer's text goes
// with it); the originals being added and the downloads of each tab live as long as the screen.
//
// The page follows its window: the seen marks wait while the window is hidden or minimised and
// go out as soon as it shows again. A tab the user picks goes into the address (`tab`),
// replacing the history entry. Without `backend`, the server's. Main thread only.
class JobDetailPage final : public QWidget {
    Q_OBJECT

public:
    JobDetailPage(ScreenContext &context, const QString &jobId,
                  std::shared_ptr<JobDetailBackend> backend = {}, QWidget *parent = nullptr);
    ~JobDetailPage() override;

    [[nodiscard]] JobDetailModel &model() const { return *m_model; }
    [[nodiscard]] OriginalsSender &originals() const { return *m_originals; }
    [[nodiscard]] JobHeader *header() const { return m_header; }
    [[nodiscard]] ui::Tabs *tabs() const { return m_tabs; }
    [[nodiscard]] QWidget *notFoundCard() const { return m_notFound; }
    [[nodiscard]] QWidget *loadingPanel() const { return m_loading; }
    [[nodiscard]] QWidget *contentPanel() const { return m_content; }
    [[nodiscard]] QuoteActions &quoteActions() const { return *m_quoteActions; }
    [[nodiscard]] ShortfallPayer &shortfallPayer() const { return *m_payer; }
    // The shown tab's content (one of the six tab widgets).
    [[nodiscard]] QWidget *tabContent() const { return m_tabContent; }
    [[nodiscard]] DetailsTab *detailsTab() const;
    [[nodiscard]] ChatTab *chatTab() const;
    [[nodiscard]] TimelineTab *timelineTab() const;
    [[nodiscard]] QuoteTab *quoteTab() const;
    [[nodiscard]] RequestsTab *requestsTab() const;
    [[nodiscard]] DeliveryTab *deliveryTab() const;
    // Where the signed-in user's id comes from (the session unless replaced): tells own messages.
    void setUserIdSource(std::function<QString()> source);
    [[nodiscard]] QString userId() const { return m_userId ? m_userId() : QString(); }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void renderStatus();
    void renderHeader();
    void renderTabs();
    void showTab(jobs::JobTab tab);
    void prepareTab();
    [[nodiscard]] QWidget *makeTab(jobs::JobTab tab);
    void writeAddressTab(const QString &tabName);
    void followWindow();

    ScreenContext &m_context;
    std::shared_ptr<JobDetailBackend> m_backend;
    ui::LiveTexts *m_texts;
    JobDetailModel *m_model;
    OriginalsSender *m_originals;
    FileDownloads *m_detailsDownloads;
    FileDownloads *m_chatDownloads;
    FileDownloads *m_deliveryDownloads;
    QuoteActions *m_quoteActions;
    ShortfallPayer *m_payer;
    QStackedLayout *m_stack;
    QWidget *m_loading;
    QWidget *m_notFound;
    QWidget *m_content;
    JobHeader *m_header;
    ui::Tabs *m_tabs;
    QVBoxLayout *m_tabHolder;
    QWidget *m_tabContent = nullptr;
    std::optional<jobs::JobTab> m_shownTab;
    // The tab the address names, built while the record loads (see prepareTab).
    std::optional<jobs::JobTab> m_preparedTab;
    QPointer<QWidget> m_watchedWindow;
    std::function<QString()> m_userId;
};

} // namespace orv
