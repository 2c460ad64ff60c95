/*
 * Paints list rows and table cells straight from the model's roles. paint() first sends
 * placeholder rows down their own path; for others it draws the background, then shares the width
 * between title and trailing part (Row form) or paints one kind of content (Cell form). The
 * hovered row and the sheen are set from outside and only read here, so whoever sets them must
 * also repaint the view. Fonts and their metrics are made once in the constructor, and
 * badgeWidth() serves both for reserving room and for drawing, so the two agree.
 */
#include "shell/ui/listdelegate.h"

#include "shell/ui/focusring.h"
#include "shell/ui/icon.h"
#include "shell/ui/listmodel.h"
#include "shell/ui/theme.h"

#include <QtGui/QPainter>

using namespace Qt::StringLiterals;

namespace orv::ui {

namespace {

constexpr int kDot = 8;
constexpr int kIconCircle = 36;
constexpr int kCellIconCircle = 32;
constexpr int kIconPx = 18;
constexpr int kBadgeHeight = 22;
constexpr int kBadgePadding = 9;
constexpr int kLineGap = 3;

using Content = ListColumn::Content;

// Every disabled text takes the one subtle colour, whatever colour was asked for.
QColor textColour(QRgb rgb, bool enabled)
{
    return theme::colour(enabled ? rgb : theme::kTextSubtle);
}

// Placeholder bars vary a little from row to row, as real texts would.
qreal barFraction(int row, int salt)
{
    // Depends on row and salt alone, so a bar keeps its width while the sheen repaints it. The
    // remainder is 0 to 4 for the non-negative values, giving 0.45 to 0.73: row 0 with salt 1 has
    // 11 % 5 = 1, so 0.52; row 1 has 48 % 5 = 3, so 0.66.
    return 0.45 + ((row * 37 + salt * 11) % 5) * 0.07;
}

// Leaves its pen and brush set on the painter; the save and restore in paint() undo them.
void fillBar(QPainter *painter, const QRectF &rect, const QBrush &brush)
{
    painter->setPen(Qt::NoPen);
    painter->setBrush(brush);
    painter->drawRoundedRect(rect, rect.height() / 2, rect.height() / 2);
}

} // namespace

// Members are initialised in the order the class declares them, so the fonts must stay declared
// before the metrics built from them.
ListDelegate::ListDelegate(Form form, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_form(form)
    , m_titleFont(theme::font(theme::kFontBody, QFont::DemiBold))
    , m_subtitleFont(theme::font(theme::kFontSmall))
    , m_metaFont(theme::font(theme::kFontSmall))
    , m_badgeFont(theme::font(theme::kFontCaption, QFont::DemiBold))
    , m_titleMetrics(m_titleFont)
    , m_subtitleMetrics(m_subtitleFont)
    , m_metaMetrics(m_metaFont)
    , m_badgeMetrics(m_badgeFont)
{
}

int ListDelegate::rowHeight() const
{
    return m_form == Form::Row ? kRowHeight : kCellRowHeight;
}

// No width of its own: a list row then spans whatever the viewport is wide at the moment (a
// width here would be cached with the first layout and outlive a scroll bar or a resize).
QSize ListDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return {1, rowHeight()};
}

QString ListDelegate::oneLine(const QString &text)
{
    // Cut first, so the loop and all later measuring handle at most 300 characters. Each break
    // becomes one space, so "\r\n" leaves two.
    QString line = text.left(kMaxTextLength);
    for (QChar &c : line) {
        if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return line;
}

void ListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                         const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    const QRect rect = option.rect;
    const int content = index.data(ListModel::ContentRole).toInt();

    // Returns before the background is painted, so placeholder rows show neither hover nor
    // selection. This exit needs its own restore().
    if (index.data(ListModel::PlaceholderRole).toBool()) {
        paintPlaceholder(painter, rect, index.row(), content);
        painter->restore();
        return;
    }

    const bool enabled = index.data(ListModel::EnabledRole).toBool();
    // In a table the item state marks one cell under the mouse, so the row number is compared
    // instead. A disabled row does not light up, though it can still show as selected.
    const bool lit = enabled
                     && (m_form == Form::Row ? bool(option.state & QStyle::State_MouseOver)
                                             : index.row() == m_hoveredRow);
    paintBackground(painter, option, lit);

    if (m_form == Form::Row) {
        const QRect inner = rect.adjusted(theme::kSpace4, 0, -theme::kSpace4, 0);
        const QFontMetrics &meta = m_metaMetrics;
        // A pixel or two over the advance: eliding measures a little wider than the advance.
        const QString metaText = oneLine(index.data(ListModel::MetaRole).toString());
        // Meta and badge are stacked, so the wider of the two sets the width, not their sum.
        const int wanted = qMax(metaText.isEmpty() ? 0 : meta.horizontalAdvance(metaText) + 2,
                                badgeWidth(index.data(ListModel::BadgeRole).toString()));
        // At most two fifths go to the trailing part: with 400 px inside, a meta text of 200 px is
        // held to 160 and elided, and the title keeps the rest less the gap.
        const int trailing = qMin(wanted, inner.width() * 2 / 5);
        const int gap = trailing > 0 ? theme::kSpace3 : 0;
        paintTitle(painter, inner.adjusted(0, 0, -(trailing + gap), 0), index, enabled);
        // QRect::right() is the last pixel inside, hence the + 1: with right at 399 and 100 px
        // trailing, the part starts at 300 and covers 300 to 399.
        if (trailing > 0)
            paintTrailing(
                painter, QRect(inner.right() - trailing + 1, inner.top(), trailing, inner.height()),
                index, enabled);
        // option.widget can be null when the delegate paints without a view, and then there is no
        // focus to show.
        if ((option.state & QStyle::State_HasFocus) && option.widget
            && showsFocusRing(option.widget))
            paintFocusRing(*painter, QRectF(rect.adjusted(2, 2, -2, -2)), theme::kRadiusMedium);
    } else {
        const QRect inner = rect.adjusted(theme::kSpace3, 0, -theme::kSpace3, 0);
        // There is no default: a content value outside these cases leaves the cell with its
        // background only.
        switch (Content(content)) {
        case Content::Title:
            paintTitle(painter, inner, index, enabled);
            break;
        case Content::Badge:
            paintBadge(painter, inner, index, Qt::AlignLeft, enabled);
            break;
        case Content::Meta:
        case Content::Cell: {
            painter->setFont(m_metaFont);
            painter->setPen(textColour(theme::kTextSecondary, enabled));
            const QString text = oneLine(index.data(Qt::DisplayRole).toString());
            const Qt::Alignment align =
                Content(content) == Content::Meta ? Qt::AlignRight : Qt::AlignLeft;
            painter->drawText(inner, int(align | Qt::AlignVCenter),
                              m_metaMetrics.elidedText(text, Qt::ElideRight, inner.width()));
            break;
        }
        }
    }
    painter->restore();
}

void ListDelegate::paintBackground(QPainter *painter, const QStyleOptionViewItem &option,
                                   bool lit) const
{
    const bool selected = option.state & QStyle::State_Selected;
    // Selection wins over hover when a row has both.
    const QColor fill = theme::colour(selected ? theme::kSurfacePressed : theme::kSurfaceHover);
    if (m_form == Form::Row) {
        if (selected || lit) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(fill);
            painter->drawRoundedRect(QRectF(option.rect.adjusted(2, 2, -2, -2)),
                                     theme::kRadiusMedium, theme::kRadiusMedium);
        }
        return;
    }
    // Filled to the edges, without the rounding of Row form, so the cells of a row join into one
    // band. The border line comes after the fill, which would otherwise cover it.
    if (selected || lit)
        painter->fillRect(option.rect, fill);
    painter->fillRect(QRect(option.rect.left(), option.rect.bottom(), option.rect.width(), 1),
                      theme::colour(theme::kBorder));
}

void ListDelegate::paintTitle(QPainter *painter, const QRect &rect, const QModelIndex &index,
                              bool enabled) const
{
    if (rect.width() <= 0)
        return;
    painter->save();
    // The dot and the icon have fixed sizes and could run out of a narrow column. The save() above
    // keeps this clip from reaching what is painted next.
    painter->setClipRect(rect);
    int x = rect.left();
    const int middle = rect.center().y();

    if (index.data(ListModel::UnreadRole).toBool()) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(theme::colour(enabled ? theme::kAccent : theme::kTextSubtle));
        painter->drawEllipse(QRectF(x, middle - kDot / 2.0 + 0.5, kDot, kDot));
    }
    // The dot's room is kept for read rows too, so titles stay in line when a row changes between
    // read and unread.
    x += kDot + theme::kSpace2;

    const QString iconName = index.data(ListModel::IconNameRole).toString();
    if (!iconName.isEmpty()) {
        const int circle = m_form == Form::Row ? kIconCircle : kCellIconCircle;
        // Half a pixel in on each side, so the 1 px outline stays within the circle: at 36 px it
        // runs from 0.5 to 35.5 and its stroke covers 0 to 36.
        const QRectF disc(x + 0.5, middle - circle / 2.0 + 0.5, circle - 1, circle - 1);
        painter->setPen(QPen(theme::colour(theme::kBorder), 1));
        painter->setBrush(theme::colour(theme::kSurfaceRaised));
        painter->drawEllipse(disc);
        // The icon is asked for at the device's pixel ratio to stay sharp on scaled screens.
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QPixmap icon =
            Icon::pixmap(iconName, kIconPx, textColour(theme::kTextSecondary, enabled), dpr);
        painter->drawPixmap(
            QPointF(disc.center().x() - kIconPx / 2.0, disc.center().y() - kIconPx / 2.0), icon);
        // Only rows with an icon move the text on; without one it starts where the disc would be.
        x += circle + theme::kSpace3;
    }

    const int width = rect.right() - x + 1;
    if (width > 0) {
        const QFontMetrics &titleMetrics = m_titleMetrics;
        const QFontMetrics &subtitleMetrics = m_subtitleMetrics;
        const QString subtitle = oneLine(index.data(ListModel::SubtitleRole).toString());
        // Title and subtitle are centred as one block. With line heights of 20 and 16 the block is
        // 20 + 3 + 16 = 39 high: the title starts at middle - 19 and the subtitle 23 lower, at
        // middle + 4. A title alone is centred by itself.
        const int height =
            titleMetrics.height() + (subtitle.isEmpty() ? 0 : kLineGap + subtitleMetrics.height());
        int top = middle - height / 2;
        painter->setFont(m_titleFont);
        painter->setPen(textColour(theme::kTextPrimary, enabled));
        painter->drawText(
            QRect(x, top, width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
            titleMetrics.elidedText(oneLine(index.data(ListModel::TitleRole).toString()),
                                    Qt::ElideRight, width));
        if (!subtitle.isEmpty()) {
            top += titleMetrics.height() + kLineGap;
            painter->setFont(m_subtitleFont);
            painter->setPen(textColour(theme::kTextMuted, enabled));
            painter->drawText(QRect(x, top, width, subtitleMetrics.height()),
                              Qt::AlignLeft | Qt::AlignVCenter,
                              subtitleMetrics.elidedText(subtitle, Qt::ElideRight, width));
        }
    }
    painter->restore();
}

void ListDelegate::paintTrailing(QPainter *painter, const QRect &rect, const QModelIndex &index,
                                 bool enabled) const
{
    const QString meta = oneLine(index.data(ListModel::MetaRole).toString());
    const bool badge = !index.data(ListModel::BadgeRole).toString().isEmpty();
    const QFontMetrics &metrics = m_metaMetrics;
    const int metaHeight = meta.isEmpty() ? 0 : metrics.height();
    // The gap counts only when both parts are there, so a lone meta text or badge is centred on
    // the row.
    const int height =
        metaHeight + (badge ? kBadgeHeight : 0) + (!meta.isEmpty() && badge ? theme::kSpace1 : 0);
    const int top = rect.center().y() - height / 2;
    if (!meta.isEmpty()) {
        painter->setFont(m_metaFont);
        painter->setPen(textColour(theme::kTextMuted, enabled));
        painter->drawText(QRect(rect.left(), top, rect.width(), metaHeight),
                          Qt::AlignRight | Qt::AlignVCenter,
                          metrics.elidedText(meta, Qt::ElideRight, rect.width()));
    }
    if (badge) {
        // Measured from the bottom of the block: under the meta text when there is one, else at
        // the top itself.
        const int badgeTop = top + height - kBadgeHeight;
        paintBadge(painter, QRect(rect.left(), badgeTop, rect.width(), kBadgeHeight), index,
                   Qt::AlignRight, enabled);
    }
}

int ListDelegate::badgeWidth(const QString &text) const
{
    if (text.isEmpty())
        return 0;
    // Padding on both sides and 2 px to spare, as eliding measures a little wider than the
    // advance. A 40 px text gives a 60 px pill; its label is 42 px, so the text is not elided.
    return m_badgeMetrics.horizontalAdvance(oneLine(text)) + 2 * kBadgePadding + 2;
}

void ListDelegate::paintBadge(QPainter *painter, const QRect &rect, const QModelIndex &index,
                              Qt::Alignment alignment, bool enabled) const
{
    const QString text = oneLine(index.data(ListModel::BadgeRole).toString());
    // At 18 px or less the padding would take all the room, so no pill is drawn.
    if (text.isEmpty() || rect.width() <= 2 * kBadgePadding)
        return;
    const int width = qMin(badgeWidth(text), rect.width());
    const int left = alignment & Qt::AlignRight ? rect.right() - width + 1 : rect.left();
    const QRectF pill(left, rect.center().y() - kBadgeHeight / 2.0 + 0.5, width, kBadgeHeight);
    const theme::ToneColours colours =
        theme::toneColours(theme::Tone(index.data(ListModel::BadgeToneRole).toInt()));
    painter->save();
    // Fades the whole pill, so a disabled badge keeps its tone instead of turning to the subtle
    // text colour.
    if (!enabled)
        painter->setOpacity(0.5);
    painter->setPen(QPen(colours.border, 1));
    painter->setBrush(colours.background);
    painter->drawRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), kBadgeHeight / 2.0,
                             kBadgeHeight / 2.0);
    painter->setFont(m_badgeFont);
    painter->setPen(colours.foreground);
    const QRectF label = pill.adjusted(kBadgePadding, 0, -kBadgePadding, 0);
    painter->drawText(label, Qt::AlignCenter,
                      m_badgeMetrics.elidedText(text, Qt::ElideRight, int(label.width()) + 1));
    painter->restore();
}

void ListDelegate::paintPlaceholder(QPainter *painter, const QRect &rect, int row,
                                    int content) const
{
    const int middle = rect.center().y();
    const QRect inner = m_form == Form::Row ? rect.adjusted(theme::kSpace4, 0, -theme::kSpace4, 0)
                                            : rect.adjusted(theme::kSpace3, 0, -theme::kSpace3, 0);
    // paint() skips paintBackground() for these rows, so the line between table rows is drawn
    // here.
    if (m_form == Form::Cell)
        painter->fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1),
                          theme::colour(theme::kBorder));
    // One band sweeps across the whole viewport, so the cells of a row shine together.
    QBrush brush(theme::colour(theme::kSkeleton));
    if (m_sheenPhase >= 0 && m_sheenSpan > 0) {
        // The band is 30% of the span, but at least 120 px. For a span of 1000 it is 300 wide and
        // its centre goes from -300 to 1300, passing 500 at phase 0.5. At both ends it lies wholly
        // outside the viewport, so the jump back at each loop is not seen.
        const qreal band = qMax<qreal>(120, m_sheenSpan * 0.3);
        const qreal centre = -band + m_sheenPhase * (m_sheenSpan + 2 * band);
        // The gradient is in the painter's coordinates, not those of the bar; beyond its ends it
        // goes on in the plain skeleton colour.
        QLinearGradient sheen(centre - band / 2, 0, centre + band / 2, 0);
        sheen.setColorAt(0, theme::colour(theme::kSkeleton));
        sheen.setColorAt(0.5, theme::colour(theme::kSkeletonSheen));
        sheen.setColorAt(1, theme::colour(theme::kSkeleton));
        brush = QBrush(sheen);
    }
    switch (m_form == Form::Row ? Content::Title : Content(content)) {
    case Content::Title: {
        const int circle = m_form == Form::Row ? kIconCircle : kCellIconCircle;
        // The same offsets as in paintTitle(), so disc and text do not shift when real rows with
        // icons replace the placeholders.
        const int x = inner.left() + kDot + theme::kSpace2;
        painter->setPen(Qt::NoPen);
        painter->setBrush(brush);
        painter->drawEllipse(QRectF(x, middle - circle / 2.0, circle, circle));
        const int textLeft = x + circle + theme::kSpace3;
        // A fifth of the width, up to 72 px: 60 for 300 px inside, 72 for 400. Table cells have no
        // trailing part.
        const int trailing = m_form == Form::Row ? qMin(72, inner.width() / 5) : 0;
        const int width = inner.right() - trailing - textLeft;
        if (width > 0) {
            // The bars stand for title and subtitle, from middle - 13 to middle - 1 and from
            // middle + 5 to middle + 15. The factor 0.7 shortens the second: in row 0 they take
            // 0.52 and 0.59 * 0.7 = 0.41 of the width.
            fillBar(painter, QRectF(textLeft, middle - 13, width * barFraction(row, 1), 12), brush);
            fillBar(painter, QRectF(textLeft, middle + 5, width * barFraction(row, 2) * 0.7, 10),
                    brush);
        }
        if (trailing > 0)
            fillBar(painter, QRectF(inner.right() - trailing, middle - 5, trailing, 10), brush);
        break;
    }
    case Content::Badge:
        fillBar(painter,
                QRectF(inner.left(), middle - kBadgeHeight / 2.0, qMin(64, inner.width()),
                       kBadgeHeight),
                brush);
        break;
    case Content::Cell:
    case Content::Meta: {
        // The content value is the salt, so Cell and Meta bars in one row can differ in length.
        // Meta bars end at the right edge, as their texts do.
        const qreal width = inner.width() * barFraction(row, content) * 0.8;
        const qreal left = Content(content) == Content::Meta ? inner.right() - width : inner.left();
        fillBar(painter, QRectF(left, middle - 5, width, 10), brush);
        break;
    }
    }
}

} // namespace orv::ui
