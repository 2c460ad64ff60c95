/*
 * A button drawn as a line of link text, with its own size and painting on top of
 * QAbstractButton's click handling. Size and drawing both use label() and linkFont(), so the
 * measured text matches the painted one.
 */
#include "shell/signin/linkbutton.h"

#include "shell/ui/focusring.h"
#include "shell/ui/keyboard.h"
#include "shell/ui/mnemonic.h"
#include "shell/ui/theme.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>

namespace orv {

namespace {

// Room for the focus ring around the text.
constexpr int kPadX = 3;
constexpr int kPadY = 2;

} // namespace

LinkButton::LinkButton(const QString &text, QWidget *parent)
    : QAbstractButton(parent)
    , m_pixelSize(theme::kFontSmall)
{
    setText(text);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LinkButton::setText(const QString &text)
{
    // Stored in escaped form so that an ampersand in the text does not become a keyboard shortcut;
    // label() undoes this for measuring and painting.
    QAbstractButton::setText(ui::escapeMnemonic(text));
    updateGeometry();
    update();
}

QString LinkButton::label() const
{
    return ui::stripMnemonic(text());
}

void LinkButton::setPixelSize(int pixelSize)
{
    m_pixelSize = pixelSize;
    updateGeometry();
    update();
}

QFont LinkButton::linkFont() const
{
    return theme::font(m_pixelSize, QFont::Medium);
}

QSize LinkButton::sizeHint() const
{
    const QFontMetrics fm(linkFont());
    // A text 80 pixels wide asks for 80 + 6 + 1 = 87. Painting takes off the 6 of padding, which
    // leaves one spare pixel against needless eliding.
    return {fm.horizontalAdvance(label()) + 2 * kPadX + 1, fm.height() + 2 * kPadY};
}

void LinkButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool hovered = underMouse() && isEnabled();
    QFont font = linkFont();
    font.setUnderline(hovered);
    painter.setFont(font);
    painter.setPen(theme::colour(isEnabled() ? theme::kAccent : theme::kTextSubtle));
    const QRect textRect = rect().adjusted(kPadX, 0, -kPadX, 0);
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     QFontMetrics(font).elidedText(label(), Qt::ElideRight, textRect.width()));
    if (ui::showsFocusRing(this))
        ui::paintFocusRing(painter, QRectF(rect()), theme::kRadiusSmall);
}

void LinkButton::keyPressEvent(QKeyEvent *event)
{
    // A handled Enter stops here; other keys, such as Space, keep the base class behaviour.
    if (ui::clickOnEnter(*this, event))
        return;
    QAbstractButton::keyPressEvent(event);
}

} // namespace orv
