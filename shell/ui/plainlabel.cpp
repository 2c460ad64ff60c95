#include "shell/ui/plainlabel.h"

#include <QtCore/QEvent>
#include <QtCore/QtMath>
#include <QtGui/QPainter>
#include <QtGui/QTextLayout>
#include <QtWidgets/QStyle>

#include <algorithm>

namespace orv::ui {

namespace {

// The line width QPainter::drawText gives text that does not wrap.
constexpr qreal kUnbounded = 0x01000000;
// The wrapping flags: the only ones that change how the text breaks into lines.
constexpr int kWrapFlags =
    int(Qt::TextWordWrap) | int(Qt::TextWrapAnywhere) | int(Qt::AlignJustify);

// Whether QLabel would do more with `text` than lay it out left to right: tabs it expands, length
// variants it chooses between, and bidirectional text it reorders.
bool isSimpleText(const QString &text)
{
    for (const QChar c : text) {
        if (c == u'\t' || c == QChar(0x9c))
            return false;
        switch (c.direction()) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirRLI:
            return false;
        default:
            break;
        }
    }
    return true;
}

} // namespace

PlainLabel::PlainLabel(QWidget *parent)
    : PlainLabel(QString(), parent)
{
}

PlainLabel::PlainLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
}

PlainLabel::~PlainLabel() = default;

int PlainLabel::textFlags() const
{
    return QStyle::visualAlignment(Qt::LeftToRight, alignment()).toInt()
           | (wordWrap() ? int(Qt::TextWordWrap) : 0);
}

void PlainLabel::forget() const
{
    for (Shaped &shaped : m_shaped)
        shaped = Shaped();
    m_nextShaped = 1;
}

bool PlainLabel::measuresItself() const
{
    const QString shown = text();
    const int wrapping = textFlags() & kWrapFlags;
    if (shown != m_shapedText || wrapping != m_shapedFlags) {
        m_shapedText = shown;
        m_shapedFlags = wrapping;
        m_plainText = !shown.isEmpty() && isSimpleText(shown);
        forget();
    }
    if (!m_plainText || textFormat() != Qt::PlainText || frameWidth() != 0 || indent() > 0
        || buddy() != nullptr
        || (textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard))
        || testAttribute(Qt::WA_StyleSheet))
        return false;
    const QFont &shownFont = font();
    return !shownFont.underline() && !shownFont.strikeOut() && !shownFont.overline();
}

const PlainLabel::Shaped &PlainLabel::shapedAt(qreal lineWidth) const
{
    lineWidth = std::min(lineWidth, kUnbounded);
    for (const Shaped &known : m_shaped) {
        if (known.layout && known.lineWidth == lineWidth)
            return known;
    }
    if (lineWidth < kUnbounded) {
        // Lines wider than the whole text break nowhere: the unbounded layout answers (with a
        // pixel to spare, so rounding never decides a break).
        const Shaped &whole = shapedAt(kUnbounded);
        if (whole.width + 1 <= lineWidth)
            return whole;
    }
    Shaped &shaped = m_shaped[lineWidth < kUnbounded ? size_t(m_nextShaped) : 0];
    if (lineWidth < kUnbounded)
        m_nextShaped = m_nextShaped % int(m_shaped.size() - 1) + 1;
    shaped = Shaped();
    shaped.lineWidth = lineWidth;

    // As QPainter::drawText prepares and lays out the text.
    QString prepared = m_shapedText;
    prepared.replace(u'\r', u' ');
    prepared.replace(u'\n', QChar::LineSeparator);
    shaped.layout = std::make_unique<QTextLayout>(prepared, font());
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setAlignment(m_shapedFlags & Qt::AlignJustify ? Qt::AlignJustify : Qt::AlignLeft);
    if (m_shapedFlags & Qt::TextWrapAnywhere)
        option.setWrapMode(QTextOption::WrapAnywhere);
    shaped.layout->setTextOption(option);
    // Drawing keeps the glyphs instead of shaping again.
    shaped.layout->setCacheEnabled(true);
    const qreal leading = QFontMetricsF(font()).leading();
    qreal height = -leading;
    shaped.layout->beginLayout();
    for (QTextLine line = shaped.layout->createLine(); line.isValid();
         line = shaped.layout->createLine()) {
        line.setLineWidth(lineWidth);
        height = qCeil(height + leading);
        line.setPosition(QPointF(0, height));
        const qreal top = height;
        // The exact height, as drawText adds it. QTextLine::height() is rounded up: with it, a
        // block is a fraction taller (centred a fraction higher), and a label exactly as tall as
        // its first line rounded would seem filled by that line, where drawText goes on to the
        // next one and centres both, cut.
        height += line.ascent() + line.descent();
        shaped.lines.append({top, height, line.naturalTextWidth()});
        shaped.width = std::max(shaped.width, line.naturalTextWidth());
    }
    shaped.layout->endLayout();
    shaped.height = height;
    return shaped;
}

QRect PlainLabel::boundsAt(int width, int flags) const
{
    // QFontMetrics::boundingRect(QRect(0, 0, width, 2000), flags, text).
    constexpr int kHeight = 2000;
    const bool wrap = flags & (Qt::TextWordWrap | Qt::TextWrapAnywhere);
    const Shaped &shaped = shapedAt(wrap ? std::max(0, width) : kUnbounded);
    qreal x = 0;
    qreal y = 0;
    if (flags & Qt::AlignBottom)
        y = kHeight - shaped.height;
    if (flags & Qt::AlignRight)
        x = width - shaped.width;
    return QRectF(x, y, shaped.width, shaped.height).toAlignedRect();
}

QSize PlainLabel::sizeForWidth(int width) const
{
    // QLabel's measure of a text label without indent or frame, from the kept lines.
    if (minimumWidth() > 0)
        width = std::max(width, minimumWidth());
    const QMargins margins = contentsMargins();
    const QSize contentsMargin(margins.left() + margins.right(), margins.top() + margins.bottom());
    const int extra = 2 * margin();
    const QFontMetrics metrics = fontMetrics();
    // Centring is left out of a measure: it only adds rounding.
    const int flags = textFlags() & ~(int(Qt::AlignVCenter) | int(Qt::AlignHCenter));
    const bool tryWidth = width < 0 && (flags & Qt::TextWordWrap);
    if (tryWidth)
        width = std::min(metrics.averageCharWidth() * 80, maximumSize().width());
    else if (width < 0)
        width = 2000;
    width -= extra + contentsMargin.width();
    QRect bounds = boundsAt(width, flags);
    if (tryWidth && bounds.height() < 4 * metrics.lineSpacing() && bounds.width() > width / 2)
        bounds = boundsAt(width / 2, flags);
    if (tryWidth && bounds.height() < 2 * metrics.lineSpacing() && bounds.width() > width / 4)
        bounds = boundsAt(width / 4, flags);
    return (QSize(bounds.width() + extra, bounds.height() + extra) + contentsMargin)
        .expandedTo(minimumSize());
}

QSize PlainLabel::sizeHint() const
{
    if (!measuresItself())
        return QLabel::sizeHint();
    ensurePolished();
    return sizeForWidth(-1);
}

QSize PlainLabel::minimumSizeHint() const
{
    if (!measuresItself())
        return QLabel::minimumSizeHint();
    ensurePolished();
    const QSize hint = sizeForWidth(-1);
    // The height of one line and the width of the longest word, never taller than the hint.
    QSize minimum(sizeForWidth(0).width(), sizeForWidth(QWIDGETSIZE_MAX).height());
    if (hint.height() < minimum.height())
        minimum.setHeight(hint.height());
    return minimum;
}

int PlainLabel::heightForWidth(int width) const
{
    if (!measuresItself())
        return QLabel::heightForWidth(width);
    return sizeForWidth(width).height();
}

void PlainLabel::paintEvent(QPaintEvent *event)
{
    // A disabled label's look depends on the style (etched or dithered text).
    if (!measuresItself() || !isEnabled()) {
        QLabel::paintEvent(event);
        return;
    }
    const int m = margin();
    const QRect area = contentsRect().adjusted(m, m, -m, -m);
    const int flags = textFlags();
    const bool wrap = flags & (Qt::TextWordWrap | Qt::TextWrapAnywhere);
    const Shaped &shaped = shapedAt(wrap ? std::max(0, area.width()) : kUnbounded);

    // As QPainter::drawText does: lines up to the first that reaches the bottom are drawn, and
    // the block they make is placed by the alignment.
    qsizetype count = 0;
    qreal width = 0;
    qreal height = 0;
    for (const Line &line : shaped.lines) {
        ++count;
        width = std::max(width, line.width);
        height = line.bottom;
        if (height >= area.height())
            break;
    }
    // Text that does not fit its rectangle is rare; QLabel draws it.
    if (width > area.width() || height > area.height()) {
        QLabel::paintEvent(event);
        return;
    }
    qreal x = 0;
    qreal y = 0;
    if (flags & Qt::AlignBottom)
        y = area.height() - height;
    else if (flags & Qt::AlignVCenter)
        y = (area.height() - height) / 2;
    if (flags & Qt::AlignRight)
        x = area.width() - width;
    else if (flags & Qt::AlignHCenter)
        x = (area.width() - width) / 2;
    QPainter painter(this);
    painter.setPen(QPen(palette().brush(foregroundRole()), painter.pen().widthF()));
    const QRectF bounds(area.x() + x, area.y() + y, width, height);
    if (!QRectF(area).contains(bounds))
        painter.setClipRect(QRectF(area), Qt::IntersectClip);
    for (int i = 0; i < count; ++i) {
        const QTextLine line = shaped.layout->lineAt(i);
        const qreal advance = line.horizontalAdvance();
        qreal lineX = 0;
        if (flags & Qt::AlignRight)
            lineX = area.width() - advance;
        else if (flags & Qt::AlignHCenter)
            lineX = (area.width() - advance) / 2;
        line.draw(&painter, QPointF(area.x() + lineX, area.y() + y));
    }
}

void PlainLabel::changeEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::ApplicationFontChange:
    case QEvent::StyleChange:
        forget();
        break;
    default:
        break;
    }
    QLabel::changeEvent(event);
}

} // namespace orv::ui
