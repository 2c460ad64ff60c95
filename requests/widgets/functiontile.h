#pragma once

#include <QtGui/QGlyphRun>
#include <QtWidgets/QAbstractButton>

#include <array>
#include <memory>

class QTextLayout;

namespace orv {

// One function of the functions step: a tile that works as a check box. It shows the check mark,
// the name (at most two lines, the whole name as hover text), the price-list code in a fixed-width
// face, the ECU's note for it (at most three lines, in the warning colour) and, when given, the
// price. Tab reaches it; Space and Enter toggle it. Every text is drawn as plain text.
class FunctionTile final : public QAbstractButton {
    Q_OBJECT
public:
    explicit FunctionTile(QWidget *parent = nullptr);
    ~FunctionTile() override;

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
    // One drawn line: its glyphs, and where the line's top lies in the glyphs' coordinates.
    struct Line {
        QList<QGlyphRun> runs;
        qreal top = 0;
    };
    struct Layout {
        int width = -1;
        QList<Line> nameLines;
        QList<Line> noteLines;
        QList<QGlyphRun> code;
        int height = 0;
    };
    // A text on lines as wide as it needs: its lines, the widest one's width, and whether they
    // hold all of it.
    struct Whole {
        QList<Line> lines;
        qreal width = 0;
        bool complete = false;
    };
    [[nodiscard]] static Whole wholeText(QTextLayout *text, int maxLines);
    [[nodiscard]] const Layout &layoutFor(int width) const;
    [[nodiscard]] int textWidth(int width) const;
    void describe();

    QString m_name;
    QString m_code;
    QString m_note;
    QString m_price;
    bool m_hovered = false;
    // Shaping the texts is what a tile costs: each text is shaped once when it is set, and breaking
    // it into lines at a new width reuses the shapes. Paints draw the glyphs kept here.
    std::unique_ptr<QTextLayout> m_nameText;
    std::unique_ptr<QTextLayout> m_noteText;
    // Layouts ask at many widths while they settle, and at most of them every text fits on the
    // lines it has anyway: those widths reuse the lines shaped once here instead of shaping again.
    Whole m_nameWhole;
    Whole m_noteWhole;
    QList<QGlyphRun> m_codeRuns;
    qreal m_codeWidth = 0;
    QList<QGlyphRun> m_priceRuns;
    int m_priceWidth = 0;
    // Layouts ask for the height at the same two widths (the hint's and the real one) many times.
    mutable std::array<Layout, 2> m_layouts;
    mutable int m_nextLayout = 0;
};

} // namespace orv
