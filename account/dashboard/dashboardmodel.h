#pragma once

#include "core/money/walletkind.h"
#include "core/text/listmatch.h"
#include "jobs/records/jobsummary.h"

#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>
#include <optional>

namespace orv {

struct ScreenContext;
class ImmoMenu;
class QueryHandle;

namespace account {

// The dashboard without its widgets: the greeting, the balance warning, the counters and the
// recent jobs over the first 500 job rows and the unread set, and the immobilizer quick start.
//
// The job rows are the cache entry [jobs, recent] (GET /jobs?take=500), refreshed with every
// invalidation of [jobs]; the unread counter follows the realtime service; the name and the
// balance follow Me. The quick start's brand and ECU live only in the model: opening the
// immobilizer flow carries them into its draft. UI thread only; the context outlives it.
class DashboardModel final : public QObject {
    Q_OBJECT

public:
    static constexpr int kTake = 500;
    static constexpr int kRecentRows = 6;

    enum class MenuState { Loading, Failed, Empty, Ready };

    explicit DashboardModel(ScreenContext &context, QObject *parent = nullptr);
    ~DashboardModel() override;

    // The name the greeting uses: the part before the first space, or the whole name when that
    // part is empty.
    [[nodiscard]] static QString greetingName(const QString &name);
    [[nodiscard]] QString greetingName() const;
    [[nodiscard]] bool negativeBalance() const;
    [[nodiscard]] WalletKind walletKind() const;
    [[nodiscard]] qint64 balanceUnits() const;

    // Nothing to count yet and a read running (the counters and the recent list show
    // placeholders). A failed read counts as no rows.
    [[nodiscard]] bool jobsLoading() const;
    [[nodiscard]] const QList<jobs::JobSummary> &rows() const { return m_rows; }
    [[nodiscard]] int openCount() const;
    [[nodiscard]] int awaitingPaymentCount() const;
    [[nodiscard]] int deliveredCount() const;
    // The size of the unread set, which may hold jobs beyond the rows received.
    [[nodiscard]] int unreadCount() const;
    // The first rows in the server's order.
    [[nodiscard]] QList<jobs::JobSummary> recent() const;
    [[nodiscard]] bool isUnread(const jobs::JobSummary &row) const;

    [[nodiscard]] MenuState menuState() const;
    void retryMenu();
    [[nodiscard]] int brandCount() const;
    // Distinct ECU names over every brand.
    [[nodiscard]] int ecuCount() const;
    // Every brand, hinted with its number of ECUs ("3 ECU").
    [[nodiscard]] QList<ListOption> brandOptions() const;
    // The ECUs of the chosen brand.
    [[nodiscard]] QList<ListOption> ecuOptions() const;
    [[nodiscard]] const std::optional<QString> &brand() const { return m_brand; }
    [[nodiscard]] const std::optional<QString> &ecu() const { return m_ecu; }
    // Whether the ECU list should open by itself (a brand with several ECUs was just chosen).
    [[nodiscard]] bool ecuListOpens() const { return m_openEcuList; }
    // A brand with a single ECU takes it; another brand clears the ECU and opens its list.
    // No brand clears both.
    void chooseBrand(const std::optional<QString> &brand);
    void chooseEcu(const std::optional<QString> &ecu);
    // With the menu loaded and a brand chosen, lays brand and ECU over the user's immobilizer
    // draft (no functions yet); in every case opens the immobilizer flow.
    void openImmo();

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] std::optional<ImmoMenu> menu() const;
    void readRows();

    ScreenContext &m_context;
    std::unique_ptr<QueryHandle> m_jobs;
    std::unique_ptr<QueryHandle> m_menu;
    QList<jobs::JobSummary> m_rows;
    std::optional<QString> m_brand;
    std::optional<QString> m_ecu;
    bool m_openEcuList = false;
};

} // namespace account
} // namespace orv

Q_DECLARE_METATYPE(QList<orv::jobs::JobSummary>)
