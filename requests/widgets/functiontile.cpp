/*
 * Paints a checkable tile by hand: a check box, a name with the price beside it, and a code and a
 * note below. setContent shapes the texts; layoutFor then breaks them for a given width and caches
 * the result, which both heightForWidth and paintEvent read, so the height reported and the lines
 * drawn come from the same layout. Glyph runs are kept instead of strings, so a repaint at a
 * cached width does not lay the text out again.
 */
#include "requests/widgets/functiontile.h"

#include "shell/ui/focusring.h"
#include "shell/ui/plaintooltip.h"
#include "shell/ui/theme.h"

#include <QtGui/QFontDatabase>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QTextLayout>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

// Text starts at 12 + 18 + 10 = 40 pixels from the left edge: padding, box and gap.
constexpr int kPadding = 12;
constexpr int kBox = 18;
constexpr int kGap = 10;
constexpr int kMinHeight = 64;
constexpr int kNameLines = 2;
constexpr int kNoteLines = 3;
// Wider than any tile: the lines a text takes without breaking anywhere but its own line ends.
constexpr int kUnboundedWidth = 1 << 20;

QFont nameFont()
{
    return theme::font(theme::kFontBody, QFont::DemiBold);
}

QFont codeFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(theme::kFontCaption);
    return font;
}

QFont noteFont()
{
    return theme::font(theme::kFontCaption);
}

QFont priceFont()
{
    return theme::font(theme::kFontSmall, QFont::DemiBold);
}

std::unique_ptr<QTextLayout> shapedText(const QString &text, const QFont &font)
{
    auto layout = std::make_unique<QTextLayout>(text, font);
    QTextOption option;
    // A word wider than the line is broken inside instead of running out of the tile.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    // The cache keeps the layout data after endLayout, as the lines are read later and the same
    // text is broken again for other widths.
    layout->setCacheEnabled(true);
    return layout;
}

// The glyphs of `text` on one line, the first baseline at the font's ascent; `width`, when given,
// receives the line's width.
QList<QGlyphRun> singleLine(const QString &text, const QFont &font, qreal *width = nullptr)
{
    if (width)
        *width = 0;
    if (text.isEmpty())
        return {};
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(1e6);
    layout.endLayout();
    if (width && line.isValid())
        *width = std::max(line.naturalTextWidth(), line.horizontalAdvance());
    return line.isValid() ? line.glyphRuns() : QList<QGlyphRun>();
}

} // namespace

FunctionTile::FunctionTile(QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Without this flag layouts take the height from sizeHint and do not ask heightForWidth.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(this, &QAbstractButton::toggled, this, [this] { update(); });
}

FunctionTile::~FunctionTile() = default;

void FunctionTile::setContent(const QString &name, const QString &code, const QString &note,
                              const QString &price)
{
    if (name == m_name && code == m_code && note == m_note && price == m_price)
        return;
    m_name = name;
    m_code = code;
    m_note = note;
    m_price = price;
    m_nameText = shapedText(name, nameFont());
    m_noteText = shapedText(note, noteFont());
    m_nameWhole = wholeText(m_nameText.get(), kNameLines);
    m_noteWhole = wholeText(m_noteText.get(), kNoteLines);
    m_codeRuns = singleLine(code, codeFont(), &m_codeWidth);
    m_priceRuns = singleLine(price, priceFont());
    m_priceWidth = price.isEmpty() ? 0 : QFontMetrics(priceFont()).horizontalAdvance(price);
    // The cached layouts belong to the old texts; one left here would give its old height and
    // lines at the same width.
    m_layouts = {};
    setToolTip(ui::plainToolTip(name));
    describe();
    updateGeometry();
    update();
}

// Builds the name a screen reader gets, in this order and without empty parts: name "A", code
// "B1", no price and note "N" give "A, B1, N".
void FunctionTile::describe()
{
    QStringList parts{m_name, m_code};
    if (!m_price.isEmpty())
        parts << m_price;
    if (!m_note.isEmpty())
        parts << m_note;
    parts.removeAll(QString());
    setAccessibleName(parts.join(u", "_s));
}

// The width left for the name: at 280 without a price it is 280 - 24 - 18 - 10 = 228, and a price
// 50 wide takes another 60, leaving 168. The floor of 40 keeps the result positive on a very
// narrow tile.
int FunctionTile::textWidth(int width) const
{
    const int priceWidth = m_price.isEmpty() ? 0 : m_priceWidth + kGap;
    return std::max(40, width - kPadding * 2 - kBox - kGap - priceWidth);
}

namespace {

// Lays the shaped `text` out on at most `maxLines` lines of `width` pixels: how many lines that
// made, and where the text they hold ends.
std::pair<int, qsizetype> layOutLines(QTextLayout *text, int width, int maxLines)
{
    // Starting a layout drops the lines of the previous one, so callers copy the glyph runs out
    // before the next call.
    text->beginLayout();
    qsizetype taken = 0;
    int count = 0;
    while (count < maxLines) {
        QTextLine line = text->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        taken = line.textStart() + line.textLength();
        ++count;
    }
    text->endLayout();
    return {count, taken};
}

// Breaks the shaped `text` into at most `maxLines` lines of `width` pixels; the last one ends in an
// ellipsis when text was left over. Only that last line is shaped again.
template<typename Line>
QList<Line> breakLines(QTextLayout *text, int width, int maxLines)
{
    QList<Line> lines;
    if (!text || text->text().isEmpty() || width <= 0 || maxLines <= 0)
        return lines;
    const auto [count, taken] = layOutLines(text, width, maxLines);
    for (int i = 0; i < count; ++i) {
        const QTextLine line = text->lineAt(i);
        lines.append({line.glyphRuns(), line.y()});
    }
    const QString &whole = text->text();
    // Suppose two lines start at 0 and 25 and taken is 50 of 60: the last line is made again from
    // everything after 25. Eliding only its own characters would give no ellipsis, since they fit.
    // The new runs come from a one-line layout, hence the top of 0.
    if (taken < whole.size() && !lines.isEmpty()) {
        // The rest joins the last line as it stands in the text, spaces between words kept.
        const QTextLine last = text->lineAt(int(lines.size()) - 1);
        const QFontMetrics metrics(text->font());
        const QString elided =
            metrics.elidedText(whole.mid(last.textStart()).trimmed(), Qt::ElideRight, width);
        lines.last().runs = singleLine(elided, text->font());
        lines.last().top = 0;
    }
    return lines;
}

} // namespace

FunctionTile::Whole FunctionTile::wholeText(QTextLayout *text, int maxLines)
{
    // The lines breakLines gives at any width the text fits in, with the widths to tell which.
    Whole whole;
    whole.complete = true;
    // An empty text counts as complete, with no lines.
    if (!text || text->text().isEmpty())
        return whole;
    const auto [count, taken] = layOutLines(text, kUnboundedWidth, maxLines);
    for (int i = 0; i < count; ++i) {
        const QTextLine line = text->lineAt(i);
        whole.lines.append({line.glyphRuns(), line.y()});
        whole.width = std::max({whole.width, line.naturalTextWidth(), line.horizontalAdvance()});
    }
    // False when the text has more line ends of its own than maxLines allows; layoutFor then
    // leaves it to breakLines to add the ellipsis, however wide the tile is.
    whole.complete = taken >= text->text().size();
    return whole;
}

// Returns the layout from a small ring of recent widths, or computes it over the oldest entry. The
// reference points into that ring, so it holds only until the slot is reused or setContent empties
// the ring.
const FunctionTile::Layout &FunctionTile::layoutFor(int width) const
{
    for (const Layout &known : m_layouts) {
        if (known.width == width)
            return known;
    }
    Layout &layout = m_layouts[size_t(m_nextLayout)];
    m_nextLayout = (m_nextLayout + 1) % int(m_layouts.size());
    layout = Layout();
    layout.width = width;
    // A pixel to spare, so that rounding never decides a break.
    const auto fits = [](const Whole &whole, int available) {
        return whole.complete && whole.width + 1 <= available;
    };
    const int nameWidth = textWidth(width);
    layout.nameLines = fits(m_nameWhole, nameWidth)
                           ? m_nameWhole.lines
                           : breakLines<Line>(m_nameText.get(), nameWidth, kNameLines);
    // The note lies below the price and can use its width too: at 280 with a price 50 wide the
    // name has 168 and the note 228.
    const int noteWidth = std::max(40, width - kPadding * 2 - kBox - kGap);
    layout.noteLines = fits(m_noteWhole, noteWidth)
                           ? m_noteWhole.lines
                           : breakLines<Line>(m_noteText.get(), noteWidth, kNoteLines);
    const QFontMetrics nameMetrics(nameFont());
    const QFontMetrics codeMetrics(codeFont());
    const QFontMetrics noteMetrics(noteFont());
    if (!m_code.isEmpty()) {
        const int available = width - (kPadding + kBox + kGap) - kPadding;
        layout.code =
            m_codeWidth + 1 <= available
                ? m_codeRuns
                : singleLine(codeMetrics.elidedText(m_code, Qt::ElideRight, available), codeFont());
    }
    // paintEvent repeats the steps of 2 before the code and 6 before the note, so both places have
    // to change together. With line spacings of 20 for the name and 16 for the code, two name
    // lines and a code give 12 + 40 + 2 + 16 + 12 = 82; one name line alone gives 44, raised to
    // 64.
    int height =
        kPadding + std::max<int>(1, int(layout.nameLines.size())) * nameMetrics.lineSpacing();
    if (!m_code.isEmpty())
        height += 2 + codeMetrics.lineSpacing();
    if (!layout.noteLines.isEmpty())
        height += 6 + int(layout.noteLines.size()) * noteMetrics.lineSpacing();
    layout.height = std::max(kMinHeight, height + kPadding);
    return layout;
}

QSize FunctionTile::sizeHint() const
{
    constexpr int kWidth = 280;
    return {kWidth, heightForWidth(kWidth)};
}

QSize FunctionTile::minimumSizeHint() const
{
    return {160, kMinHeight};
}

int FunctionTile::heightForWidth(int width) const
{
    return layoutFor(width).height;
}

void FunctionTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool checked = isChecked();

    QColor fill = theme::colour(theme::kSurface);
    if (checked)
        fill = theme::withAlpha(theme::kAccent, 22);
    else if (m_hovered && isEnabled())
        fill = theme::colour(theme::kSurfaceHover);
    QColor border = theme::colour(m_hovered ? theme::kBorderHover : theme::kBorderStrong);
    if (checked)
        border = theme::withAlpha(theme::kAccent, 170);
    QPainterPath path;
    path.addRoundedRect(frame, theme::kRadiusLarge, theme::kRadiusLarge);
    painter.fillPath(path, fill);
    painter.setPen(QPen(border, 1));
    painter.drawPath(path);
    if (ui::showsFocusRing(this))
        ui::paintFocusRing(painter, frame, theme::kRadiusLarge);

    // The check box.
    const QRectF box(kPadding, kPadding + 1, kBox, kBox);
    painter.setPen(
        QPen(checked ? theme::colour(theme::kAccent) : theme::colour(theme::kBorderHover), 1.5));
    painter.setBrush(checked ? theme::colour(theme::kAccent) : Qt::NoBrush);
    painter.drawRoundedRect(box, 4, 4);
    if (checked) {
        QPen tick(theme::colour(theme::kTextOnAccent), 2, Qt::SolidLine, Qt::RoundCap,
                  Qt::RoundJoin);
        painter.setPen(tick);
        painter.setBrush(Qt::NoBrush);
        QPainterPath mark;
        // With the box at (12, 13) and 18 wide, the tick runs from (16.5, 22) through (19.5, 26)
        // to (26, 18).
        mark.moveTo(box.left() + 4.5, box.center().y());
        mark.lineTo(box.left() + 7.5, box.bottom() - 5);
        mark.lineTo(box.right() - 4, box.top() + 5);
        painter.drawPath(mark);
    }

    const Layout &layout = layoutFor(width());
    const int left = kPadding + kBox + kGap;
    int y = kPadding;
    const QColor primary = theme::colour(isEnabled() ? theme::kTextPrimary : theme::kTextSubtle);
    // Each line sits vertically centred in a band of the font's line spacing, its glyphs moved
    // from where the layout put them.
    const auto drawLine = [&painter](const QList<QGlyphRun> &runs, qreal x, qreal top,
                                     const QFontMetrics &metrics, qreal from) {
        // The halving is done in integers: a line spacing 3 above the height moves the glyphs down
        // by 1. Subtracting from cancels the line's offset in its own layout, as the caller's y
        // already counts the lines.
        const QPointF at(x, top + (metrics.lineSpacing() - metrics.height()) / 2 - from);
        for (const QGlyphRun &run : runs)
            painter.drawGlyphRun(at, run);
    };

    // The price shares the first name line, so y does not advance. At width 280, a price 50 wide
    // starts at 218, while the name ends at 208 at the latest.
    if (!m_priceRuns.isEmpty()) {
        painter.setPen(theme::colour(checked ? theme::kAccent : theme::kTextSecondary));
        drawLine(m_priceRuns, width() - kPadding - m_priceWidth, y, QFontMetrics(priceFont()), 0);
    }

    painter.setPen(primary);
    const QFontMetrics nameMetrics(nameFont());
    for (const Line &line : layout.nameLines) {
        drawLine(line.runs, left, y, nameMetrics, line.top);
        y += nameMetrics.lineSpacing();
    }
    if (!m_code.isEmpty()) {
        y += 2;
        painter.setPen(theme::colour(theme::kTextMuted));
        const QFontMetrics codeMetrics(codeFont());
        drawLine(layout.code, left, y, codeMetrics, 0);
        y += codeMetrics.lineSpacing();
    }
    if (!layout.noteLines.isEmpty()) {
        y += 6;
        painter.setPen(theme::colour(theme::kWarning));
        const QFontMetrics noteMetrics(noteFont());
        for (const Line &line : layout.noteLines) {
            drawLine(line.runs, left, y, noteMetrics, line.top);
            y += noteMetrics.lineSpacing();
        }
    }
}

void FunctionTile::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    // Layouts in scroll areas do not always ask for the height at the given width; holding it as
    // the minimum keeps the name, code and note from being squeezed.
    const int needed = heightForWidth(width());
    // The test avoids a new layout pass when nothing changed. For the same content the needed
    // height depends on the width alone, so a change of height that follows from this call does
    // not alter it again.
    if (minimumHeight() != needed)
        setMinimumHeight(needed);
}

void FunctionTile::keyPressEvent(QKeyEvent *event)
{
    // Return or Enter without a modifier toggles the tile like a mouse click; other keys go to the
    // base class, which handles Space.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && event->modifiers() == Qt::NoModifier) {
        click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void FunctionTile::enterEvent(QEnterEvent *event)
{
    // paintEvent picks fill and border by this flag, so a change of it needs a repaint.
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void FunctionTile::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace orv
