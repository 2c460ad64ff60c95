/*
 * Paints a themed check box over QCheckBox, which still holds the state, toggles it and sends the
 * signals. The text is stored with its ampersands escaped and read back through label(), and
 * sizeHint and paintEvent both measure that plain text in the same font, so the two must change
 * together. From left to right the layout is ring room, box, gap, label, ring room.
 */
#include "shell/ui/checkbox.h"

#include "shell/ui/focusring.h"
#include "shell/ui/icon.h"
#include "shell/ui/keyboard.h"
#include "shell/ui/mnemonic.h"
#include "shell/ui/theme.h"

#include <QtGui/QPainter>

using namespace Qt::StringLiterals;

namespace orv::ui {

namespace {

constexpr int kGap = 10;
// Room between the box and the edge, where the focus ring goes.
constexpr int kRingRoom = 4;

QFont labelFont()
{
    return theme::font(theme::kFontBody);
}

} // namespace

CheckBox::CheckBox(const QString &label, QWidget *parent)
    : QCheckBox(parent)
{
    setText(label);
    // Makes Qt repaint when the pointer enters or leaves, which the hover colour in paintEvent
    // relies on.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void CheckBox::setText(const QString &label)
{
    QCheckBox::setText(escapeMnemonic(label));
    updateGeometry();
}

QString CheckBox::label() const
{
    return stripMnemonic(text());
}

QSize CheckBox::sizeHint() const
{
    const QFontMetrics fm(labelFont());
    const QString shown = label();
    // A label 60 wide gives 10 + 60 + 2 = 72 here and a total width of 98. paintEvent then has 98
    // - 22 - 10 - 4 = 62 for the text, so rounding does not elide it.
    const int textWidth = shown.isEmpty() ? 0 : kGap + fm.horizontalAdvance(shown) + 2;
    return {kBoxSize + textWidth + 2 * kRingRoom, qMax(kBoxSize, fm.height()) + 2 * kRingRoom};
}

QSize CheckBox::minimumSizeHint() const
{
    // Layouts therefore do not squeeze the label; it is elided only when the widget is made
    // narrower in another way.
    return sizeHint();
}

bool CheckBox::hitButton(const QPoint &pos) const
{
    // The base class asks the style where its box and label lie, which need not match what is
    // painted here.
    return rect().contains(pos);
}

void CheckBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.5);
    const bool hovered = underMouse() && isEnabled();
    const QRectF box(kRingRoom, (height() - kBoxSize) / 2.0, kBoxSize, kBoxSize);
    const qreal r = 5;
    const Qt::CheckState state = checkState();

    if (state == Qt::Unchecked) {
        painter.setPen(QPen(theme::colour(hovered ? theme::kTextMuted : theme::kBorderHover), 1.5));
        painter.setBrush(theme::colour(theme::kSurfaceRaised));
        // Inset by half the 1.5 pen, so the outline ends exactly where the filled box of the other
        // states does.
        painter.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), r, r);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::primaryGradient(box.left(), box.width()));
        painter.drawRoundedRect(box, r, r);
        // 18 - 4 = 14, which leaves a margin of 2 on each side.
        const int mark = kBoxSize - 4;
        painter.drawPixmap(QPointF(box.left() + 2, box.top() + 2),
                           Icon::pixmap(state == Qt::Checked ? u"check"_s : u"minus"_s, mark,
                                        theme::colour(theme::kTextOnAccent), devicePixelRatioF()));
    }

    const QString shown = label();
    if (!shown.isEmpty()) {
        painter.setFont(labelFont());
        painter.setPen(theme::colour(theme::kTextPrimary));
        const QRectF textRect(box.right() + kGap, 0, width() - box.right() - kGap - kRingRoom,
                              height());
        painter.drawText(
            textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
            QFontMetrics(labelFont()).elidedText(shown, Qt::ElideRight, int(textRect.width())));
    }
    if (showsFocusRing(this)) {
        // Around box and label: a ring hugging the small box alone was easy to miss.
        painter.setOpacity(1.0);
        paintFocusRing(painter, QRectF(rect()), theme::kRadiusSmall);
    }
}

void CheckBox::keyPressEvent(QKeyEvent *event)
{
    // True means the key was used up; other keys, Space among them, go on to the base class.
    if (clickOnEnter(*this, event))
        return;
    QCheckBox::keyPressEvent(event);
}

} // namespace orv::ui
