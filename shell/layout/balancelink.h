#pragma once

#include "core/i18n/formatting.h"

#include <QtWidgets/QAbstractButton>

namespace orv {

// The header's balance: a link to the wallet showing an optional caption above the formatted
// amount, drawn in the warning colour while the balance is below zero.
class BalanceLink final : public QAbstractButton {
    Q_OBJECT
public:
    explicit BalanceLink(QWidget *parent = nullptr);

    void setBalance(const QString &caption, const QString &amount, bool negative);
    void setCaptionVisible(bool visible);
    [[nodiscard]] bool isCaptionVisible() const { return m_captionVisible; }
    [[nodiscard]] QString amountText() const { return m_amount; }
    [[nodiscard]] bool isNegative() const { return m_negative; }
    // The colour the amount is drawn in.
    [[nodiscard]] QColor amountColour() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_caption;
    QString m_amount;
    bool m_negative = false;
    bool m_captionVisible = true;
};

} // namespace orv
