#pragma once

#include <QtCore/QString>
#include <QtWidgets/QAbstractButton>

namespace orv {

// A text link of the account screens ("Create account", "Forgot password?"): the text in the
// accent colour, underlined while the mouse is over it, with the focus ring when the keyboard
// reaches it. Space and Enter click it. "&" is a plain character. The owner decides what a click
// does (usually a navigation).
class LinkButton final : public QAbstractButton {
    Q_OBJECT

public:
    explicit LinkButton(const QString &text = {}, QWidget *parent = nullptr);

    // Hides QAbstractButton::setText so that "&" is shown as written.
    void setText(const QString &text);
    [[nodiscard]] QString label() const;
    // Type size in pixels (the small size by default).
    void setPixelSize(int pixelSize);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    [[nodiscard]] QFont linkFont() const;

    int m_pixelSize;
};

} // namespace orv
