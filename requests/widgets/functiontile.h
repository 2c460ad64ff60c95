#pragma once

#include <QtWidgets/QAbstractButton>

namespace orv {

// One function of the functions step: a tile that works as a check box. It shows the check mark,
// the name (at most two lines, the whole name as hover text), the price-list code in a fixed-width
// face, the ECU's note for it (at most three lines, in the warning colour) and, when given, the
// price. Tab reaches it; Space and Enter toggle it. Every text is drawn as plain text.
class FunctionTile final : public QAbstractButton {
    Q_OBJECT
public:
    explicit FunctionTile(QWidget *parent = nullptr);

    void setContent(const QString &name, const QString &code, const QString &note,
                    const QString &price);
    [[nodiscard]] QString name() const { return m_name; }
    [[nodiscard]] QString note() const { return m_note; }
    [[nodiscard]] QString price() const { return m_price; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    struct Layout {
        QStringList nameLines;
        QStringList noteLines;
        int height = 0;
    };
    [[nodiscard]] Layout layoutFor(int width) const;
    [[nodiscard]] int textWidth(int width) const;
    void describe();

    QString m_name;
    QString m_code;
    QString m_note;
    QString m_price;
    bool m_hovered = false;
};

// `text` broken into lines of at most `width` pixels in `font`, at most `maxLines` of them; the
// last one ends in an ellipsis when text was left over.
[[nodiscard]] QStringList wrapLines(const QString &text, const QFont &font, int width,
                                    int maxLines);

} // namespace orv
