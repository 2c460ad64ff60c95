#pragma once

#include <QtCore/QSet>
#include <QtWidgets/QWidget>

#include <memory>

class QVBoxLayout;

namespace orv {

struct ScreenContext;
class QueryHandle;
class WalletBackend;

namespace ui {
class LiveTexts;
class PageHeader;
class QueryView;
} // namespace ui

// The invoices screen (/invoices): one row per invoice with its number (or "being prepared"),
// state, billing name, date, total and VAT, and the PDF's download once it is issued.
class InvoicesPage final : public QWidget {
    Q_OBJECT

public:
    explicit InvoicesPage(ScreenContext &context, std::shared_ptr<WalletBackend> backend = {},
                          QWidget *parent = nullptr);
    ~InvoicesPage() override;

    [[nodiscard]] ui::QueryView *view() const { return m_view; }
    [[nodiscard]] QueryHandle *invoices() const { return m_invoices.get(); }

private:
    void render();
    void download(const QString &invoiceId, const QString &fileId, const QString &number);

    ScreenContext &m_context;
    std::shared_ptr<WalletBackend> m_backend;
    ui::LiveTexts *m_texts;
    std::unique_ptr<QueryHandle> m_invoices;
    ui::PageHeader *m_header = nullptr;
    ui::QueryView *m_view = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QSet<QString> m_busy;
};

} // namespace orv
