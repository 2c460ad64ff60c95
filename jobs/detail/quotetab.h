#pragma once

#include <QtWidgets/QWidget>

class QBoxLayout;
class QLabel;
class QVBoxLayout;

namespace orv {

struct ScreenContext;
class JobDetailModel;
class QuoteActions;

namespace ui {
class Button;
class LiveTexts;
} // namespace ui

// The Quote tab: on the left the agreed price (shown once the quote is accepted, or at once for
// a catalogue-priced job), the notice the quote state calls for, the price lines with their mode
// badges and the catalogue savings; on the right one card per quote version (state badge,
// amount, note through the event labels, expiry, lines), Accept and Decline only on the latest
// version while the server offers them. Side by side when wide, stacked when narrow. Redrawn at
// every change of the record, the modes, the busy answer or the language.
class QuoteTab final : public QWidget {
    Q_OBJECT

public:
    QuoteTab(ScreenContext &context, JobDetailModel &model, QuoteActions &actions,
             QWidget *parent = nullptr);

    [[nodiscard]] QString agreedPriceText() const;
    // "name = amount" per price line, then the savings text when shown.
    [[nodiscard]] QStringList priceLines() const;
    // The notice's text, empty when none is shown.
    [[nodiscard]] QString noticeText() const;
    // The versions' cards in order; their buttons, null when the version has none.
    [[nodiscard]] QList<QWidget *> versionCards() const;
    [[nodiscard]] ui::Button *acceptButton(qint64 version) const;
    [[nodiscard]] ui::Button *declineButton(qint64 version) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    void renderPrice();
    void renderVersions();

    ScreenContext &m_context;
    JobDetailModel &m_model;
    QuoteActions &m_actions;
    ui::LiveTexts *m_texts;
    QBoxLayout *m_columns;
    QWidget *m_priceCard;
    QVBoxLayout *m_priceBody;
    QWidget *m_priceContent = nullptr;
    QWidget *m_versions;
    QVBoxLayout *m_versionList;
};

} // namespace orv
