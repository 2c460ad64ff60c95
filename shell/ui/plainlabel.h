#pragma once

#include <QtWidgets/QLabel>

#include <array>
#include <memory>

class QTextLayout;

namespace orv::ui {

// A plain-text label that shapes its text once per line width and keeps the shaped lines.
//
// QLabel shapes its whole text again for every size question (three to five times for one size
// hint of a wrapped label) and again at every paint. This label answers the size hints and the
// height for a width from lines it keeps, and paints by drawing them: it measures and draws the
// same pixels as QLabel, at a fraction of the cost when a screen opens or a panel is redrawn on
// every change.
//
// It is a QLabel in every other respect (text, alignment, word wrap, margin, palette, accessible
// text). Where QLabel would do more than lay out plain text — an empty or rich text, an indent or
// a frame, a buddy's mnemonic, selectable text, a right-to-left text, text lines drawn under or
// through it, a style sheet, a disabled label's look — it simply lets QLabel do the work.
// UI thread only.
class PlainLabel : public QLabel {
    Q_OBJECT

public:
    explicit PlainLabel(QWidget *parent = nullptr);
    explicit PlainLabel(const QString &text, QWidget *parent = nullptr);
    ~PlainLabel() override;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Line {
        qreal top = 0;
        qreal bottom = 0;
        qreal width = 0;
    };
    // The text laid out at one line width, the lines placed as QPainter::drawText places them.
    struct Shaped {
        qreal lineWidth = -1;
        std::unique_ptr<QTextLayout> layout;
        QList<Line> lines;
        qreal width = 0;
        qreal height = 0;
    };

    [[nodiscard]] bool measuresItself() const;
    [[nodiscard]] int textFlags() const;
    void forget() const;
    [[nodiscard]] const Shaped &shapedAt(qreal lineWidth) const;
    [[nodiscard]] QRect boundsAt(int width, int flags) const;
    [[nodiscard]] QSize sizeForWidth(int width) const;

    // What the kept lines were shaped from: a change of the text or of how it wraps drops them
    // (checked at every use, since QLabel::setText tells no one), a change of font through
    // changeEvent.
    mutable QString m_shapedText;
    mutable int m_shapedFlags = 0;
    // Whether the text is one this label lays out itself (see the class comment).
    mutable bool m_plainText = false;
    // The first place holds the text on unbounded lines; the others are reused in turn.
    mutable std::array<Shaped, 4> m_shaped;
    mutable int m_nextShaped = 1;
};

} // namespace orv::ui
