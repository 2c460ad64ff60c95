#pragma once

#include <QtWidgets/QWidget>

#include <memory>

class QVBoxLayout;

namespace orv {

struct ScreenContext;
class QueryHandle;
class WalletBackend;

namespace ui {
class Button;
class LiveTexts;
class PageHeader;
class QueryView;
} // namespace ui

// The transactions screen (/transactions): the wallet's movements with the balance after each,
// and the purchases with their payment state, Resume payment, Retry checkout creation and the
// payment receipt. Each card reads its own query and fails on its own.
class TransactionsPage final : public QWidget {
    Q_OBJECT

public:
    explicit TransactionsPage(ScreenContext &context, std::shared_ptr<WalletBackend> backend = {},
                              QWidget *parent = nullptr);
    ~TransactionsPage() override;

    [[nodiscard]] ui::Button *refreshButton() const { return m_refresh; }
    [[nodiscard]] ui::QueryView *movementsView() const { return m_movementsView; }
    [[nodiscard]] ui::QueryView *purchasesView() const { return m_purchasesView; }
    [[nodiscard]] QueryHandle *movements() const { return m_movements.get(); }
    [[nodiscard]] QueryHandle *purchases() const { return m_purchases.get(); }
    // The purchase whose action runs, or an empty text.
    [[nodiscard]] const QString &busyPurchase() const { return m_busy; }

private:
    QWidget *buildCard(const QString &name, const QString &titleKey, ui::QueryView *&view,
                       QVBoxLayout *&rows, int placeholderRows, const QString &emptyKey);
    void renderMovements();
    void renderPurchases();
    void resume(const QString &url);
    void retry(const QString &purchaseId);
    void receipt(const QString &purchaseId);
    void setBusy(const QString &purchaseId);

    ScreenContext &m_context;
    std::shared_ptr<WalletBackend> m_backend;
    ui::LiveTexts *m_texts;
    std::unique_ptr<QueryHandle> m_movements;
    std::unique_ptr<QueryHandle> m_purchases;
    ui::PageHeader *m_header = nullptr;
    ui::Button *m_refresh = nullptr;
    ui::QueryView *m_movementsView = nullptr;
    ui::QueryView *m_purchasesView = nullptr;
    QVBoxLayout *m_movementRows = nullptr;
    QVBoxLayout *m_purchaseRows = nullptr;
    QString m_busy;
};

} // namespace orv
