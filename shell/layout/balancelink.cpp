/*
 * Draws the balance as a right-aligned amount, with or without a caption above it, on a button
 * without a frame. The setters store the texts and flags, then ask for both a new layout and a
 * repaint, because the width follows the text. `sizeHint` and `paintEvent` take their fonts from
 * the same two functions, so what is measured is what is drawn.
 */
#include "shell/layout/balancelink.h"

#include "shell/ui/focusring.h"
#include "shell/ui/keyboard.h"
#include "shell/ui/theme.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

// Capitals and letter spacing belong to the font, so the width measured in `sizeHint` includes
// them while `m_caption` keeps its own case.
QFont captionFont()
{
    QFont f = theme::font(10, QFont::DemiBold);
    f.setCapitalization(QFont::AllUppercase);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return f;
}

QFont amountFont()
{
    return theme::font(theme::kFontBody, QFont::DemiBold);
}

} // namespace

BalanceLink::BalanceLink(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(u"balance"_s);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void BalanceLink::setBalance(const QString &caption, const QString &amount, bool negative)
{
    m_caption = caption;
    m_amount = amount;
    m_negative = negative;
    // The text is painted by hand, so assistive tools get it from here, for example "Balance:
    // 12.50".
    setAccessibleName(caption + u": "_s + amount);
    updateGeometry();
    update();
}

void BalanceLink::setCaptionVisible(bool visible)
{
    if (m_captionVisible == visible)
        return;
    m_captionVisible = visible;
    updateGeometry();
    update();
}

QColor BalanceLink::amountColour() const
{
    return theme::colour(m_negative ? theme::kWarning : theme::kTextPrimary);
}

// The wider text sets the width: an amount of 60 and a caption of 48 give 60 plus the padding on
// both sides. A hidden caption counts as 0. The height is fixed, so hiding the caption does not
// move the header.
QSize BalanceLink::sizeHint() const
{
    const int amountWidth = QFontMetrics(amountFont()).horizontalAdvance(m_amount);
    const int captionWidth =
        m_captionVisible ? QFontMetrics(captionFont()).horizontalAdvance(m_caption) : 0;
    return {qMax(amountWidth, captionWidth) + 2 * theme::kSpace3, 40};
}

void BalanceLink::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || isDown()) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), theme::kRadiusMedium,
                            theme::kRadiusMedium);
        p.fillPath(path, theme::colour(theme::kSurfaceHover));
    }
    const QRect inner = rect().adjusted(theme::kSpace3, 0, -theme::kSpace3, 0);
    if (m_captionVisible) {
        const QFontMetrics captionMetrics(captionFont());
        const QFontMetrics amountMetrics(amountFont());
        const int total = captionMetrics.height() + amountMetrics.height();
        // Centres the two lines as one block: at height 40, with lines of 12 and 18, the total is
        // 30, the caption starts at 5 and the amount at 17.
        const int top = (height() - total) / 2;
        p.setFont(captionFont());
        p.setPen(theme::colour(theme::kTextMuted));
        p.drawText(QRect(inner.left(), top, inner.width(), captionMetrics.height()),
                   Qt::AlignRight | Qt::AlignVCenter, m_caption);
        p.setFont(amountFont());
        p.setPen(amountColour());
        p.drawText(QRect(inner.left(), top + captionMetrics.height(), inner.width(),
                         amountMetrics.height()),
                   Qt::AlignRight | Qt::AlignVCenter, m_amount);
    } else {
        p.setFont(amountFont());
        p.setPen(amountColour());
        p.drawText(inner, Qt::AlignRight | Qt::AlignVCenter, m_amount);
    }
    // Comes last so that the ring lies over the hover fill.
    if (ui::showsFocusRing(this))
        ui::paintFocusRing(p, QRectF(rect()), theme::kRadiusMedium);
}

void BalanceLink::keyPressEvent(QKeyEvent *event)
{
    if (ui::clickOnEnter(*this, event))
        return;
    QAbstractButton::keyPressEvent(event);
}

} // namespace orv
