/*
 * Declares a page with a purchase card, a balance card and a summary card around one WalletModel,
 * which model() hands out for reading or driving. The public accessors expose the widgets
 * themselves and the texts shown, so a caller can inspect or operate the page without knowing its
 * layout. The ui types are only forward-declared, which keeps their headers out of every includer
 * and forces whatever needs a complete ui type into the source file.
 */
#pragma once

#include <QtWidgets/QWidget>

#include <memory>

class QBoxLayout;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;

namespace orv {

struct ScreenContext;
class QueryHandle;
class WalletBackend;
class WalletModel;

namespace ui {
class AlertBox;
class Button;
class Card;
class CardHeader;
class Field;
class LiveTexts;
class LoadingPanel;
class PageHeader;
class WrapLabel;
} // namespace ui

// The wallet screen (/wallet): buying credits or topping up euros through the server's checkout,
// or paying a blocked delivery's shortfall when opened with an offer in the navigation record.
// Everything it decides comes from its WalletModel; this class draws it and carries the user's
// actions to it.
class WalletPage final : public QWidget {
    Q_OBJECT

public:
    // The context is kept by reference and must outlive the page. The backend is shared, so a
    // caller may keep its own pointer to it; leaving it out passes an empty pointer.
    explicit WalletPage(ScreenContext &context, std::shared_ptr<WalletBackend> backend = {},
                        QWidget *parent = nullptr);
    // Has to be defined where QueryHandle is complete, because destroying m_catalog deletes an
    // object of that type, which is only declared here.
    ~WalletPage() override;

    // Dereferences without a check, so m_model must be set before the first call. Even a const
    // page hands out a model that can be changed.
    [[nodiscard]] WalletModel &model() const { return *m_model; }
    [[nodiscard]] QLineEdit *amountEdit() const { return m_amount; }
    [[nodiscard]] QLineEdit *promoEdit() const { return m_promo; }
    // Not inline like its neighbours: converting a ui::Field pointer to a QWidget pointer needs
    // the complete class.
    [[nodiscard]] QWidget *promoField() const;
    [[nodiscard]] QWidget *presetsBox() const { return m_presetsBox; }
    // Returned by value, so a list taken earlier does not follow later changes to the page's own
    // list.
    [[nodiscard]] QList<ui::Button *> presetButtons() const { return m_presetButtons; }
    [[nodiscard]] QList<ui::Button *> providerButtons() const { return m_providerButtons; }
    [[nodiscard]] ui::Button *calculateButton() const { return m_calculate; }
    [[nodiscard]] ui::Button *payButton() const { return m_pay; }
    [[nodiscard]] ui::Button *paidButton() const { return m_paid; }
    [[nodiscard]] ui::AlertBox *errorBox() const { return m_error; }
    [[nodiscard]] ui::AlertBox *paymentNotice() const { return m_paymentNotice; }
    [[nodiscard]] ui::AlertBox *noProvidersBox() const { return m_noProviders; }
    [[nodiscard]] QWidget *summaryCard() const;
    [[nodiscard]] QLabel *balanceLabel() const { return m_balance; }
    // The summary's rows as shown: caption and value, in order.
    [[nodiscard]] QList<QPair<QString, QString>> summaryRows() const;
    [[nodiscard]] QString titleText() const;
    [[nodiscard]] QString subtitleText() const;
    [[nodiscard]] QString cardSubtitleText() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildPurchaseCard();
    QWidget *buildBalanceCard();
    QWidget *buildSummaryCard();
    void feedInputs();
    void followPaymentParameter();
    void render();
    void renderPresets();
    void renderProviders();
    void renderSummary();
    void payNow();
    void paymentCompleted();

    ScreenContext &m_context;
    std::shared_ptr<WalletBackend> m_backend;
    WalletModel *m_model;
    // Destroyed before the QWidget base deletes the child widgets, so nothing that runs during
    // their destruction may use it.
    std::unique_ptr<QueryHandle> m_catalog;
    ui::LiveTexts *m_texts;
    QString m_paymentParameter;

    ui::PageHeader *m_header = nullptr;
    ui::AlertBox *m_paymentNotice = nullptr;
    ui::LoadingPanel *m_loading = nullptr;
    QWidget *m_columns = nullptr;
    QBoxLayout *m_columnsLayout = nullptr;
    ui::CardHeader *m_purchaseHeader = nullptr;
    ui::Field *m_amountField = nullptr;
    QLineEdit *m_amount = nullptr;
    QWidget *m_presetsBox = nullptr;
    QHBoxLayout *m_presetsRow = nullptr;
    QList<qint64> m_shownPresets;
    QList<ui::Button *> m_presetButtons;
    QWidget *m_providersBox = nullptr;
    QHBoxLayout *m_providersRow = nullptr;
    QStringList m_shownProviders;
    QList<ui::Button *> m_providerButtons;
    ui::AlertBox *m_noProviders = nullptr;
    ui::Field *m_promoField = nullptr;
    QLineEdit *m_promo = nullptr;
    ui::AlertBox *m_error = nullptr;
    ui::Button *m_calculate = nullptr;
    QLabel *m_balance = nullptr;
    ui::Card *m_summary = nullptr;
    QGridLayout *m_summaryGrid = nullptr;
    QList<QPair<QLabel *, QLabel *>> m_summaryRows;
    QLabel *m_totalCaption = nullptr;
    QLabel *m_total = nullptr;
    ui::Button *m_pay = nullptr;
    ui::Button *m_paid = nullptr;
};

} // namespace orv
