#pragma once

#include <QtWidgets/QWidget>

class QBoxLayout;
class QLabel;
class QVBoxLayout;

namespace orv {

struct ScreenContext;
class FileDownloads;
class JobDetailModel;
class JobFileRow;
class ShortfallPayer;

namespace ui {
class Button;
class LiveTexts;
class StatusBadge;
} // namespace ui

// The Delivery tab: on the left the delivery's state badge, the published files with their
// verified downloads (a file not yet paid shows "Download available after payment." instead of
// the button), or the empty state, and the technician's notes; on the right, only while the
// delivery waits for payment, the agreed price, the wallet balance with its sign and the button
// that pays exactly the missing amount. Redrawn at every change of the record or the language.
class DeliveryTab final : public QWidget {
    Q_OBJECT

public:
    DeliveryTab(ScreenContext &context, JobDetailModel &model, FileDownloads &downloads,
                ShortfallPayer &payer, QWidget *parent = nullptr);

    [[nodiscard]] ui::StatusBadge *stateBadge() const { return m_badge; }
    [[nodiscard]] QList<JobFileRow *> fileRows() const;
    // The empty state's title, empty when files are listed.
    [[nodiscard]] QString emptyTitle() const;
    [[nodiscard]] QString notesText() const;
    // The payment card, null unless the delivery is blocked.
    [[nodiscard]] QWidget *paymentCard() const;
    [[nodiscard]] QStringList paymentLines() const;
    [[nodiscard]] ui::Button *payButton() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    void renderPayment();

    ScreenContext &m_context;
    JobDetailModel &m_model;
    FileDownloads &m_downloads;
    ShortfallPayer &m_payer;
    ui::LiveTexts *m_texts;
    QBoxLayout *m_columns;
    QWidget *m_filesCard;
    QVBoxLayout *m_filesBody;
    ui::StatusBadge *m_badge;
    QLabel *m_title;
    QWidget *m_content = nullptr;
    QWidget *m_payment = nullptr;
};

} // namespace orv
