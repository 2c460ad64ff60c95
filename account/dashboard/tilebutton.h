#pragma once

#include <QtWidgets/QAbstractButton>

namespace orv::account {

// A card that is one click target (a counter, a shortcut, a row of the recent list): the card's
// surface, lighter under the pointer, with the keyboard focus ring. Its content goes in a layout
// set on it; labels inside take the window text colour, not the button's. Enter and Space click
// it. `flat` draws only the hover fill, for rows inside another card.
class TileButton final : public QAbstractButton {
    Q_OBJECT

public:
    explicit TileButton(QWidget *parent = nullptr);

    void setFlat(bool flat);
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    bool m_flat = false;
};

} // namespace orv::account
