/*
 * A checkable button drawn as wrapped text on the left and a sliding switch on the right. The base
 * class holds the checked state; the animation only supplies the knob position while it runs, and
 * each of its steps asks for a repaint. Measuring and painting share the same fonts and text
 * width, so the height given to layouts fits the text that is drawn. Changing a font or gap in one
 * of them means changing it in the other.
 */
#include "shell/ui/toggle.h"

#include "shell/ui/focusring.h"
#include "shell/ui/keyboard.h"
#include "shell/ui/mnemonic.h"
#include "shell/ui/theme.h"

#include <QtGui/QPainter>

namespace orv::ui {

namespace {

constexpr int kTrackWidth = 38;
constexpr int kTrackHeight = 22;
constexpr int kKnobInset = 3;
constexpr int kGap = 16;
constexpr int kLineGap = 2;
constexpr int kKnobMs = 140;

} // namespace

Toggle::Toggle(const QString &label, const QString &description, QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Layouts ask for heightForWidth only when the size policy carries this flag; without it,
    // wrapped text would not get its extra height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_knob.setDuration(kKnobMs);
    m_knob.setEasingCurve(QEasingCurve::OutCubic);
    m_knob.setStartValue(0.0);
    m_knob.setEndValue(0.0);
    connect(&m_knob, &QVariantAnimation::valueChanged, this, [this] { update(); });
    setLabel(label);
    setDescription(description);
}

void Toggle::setLabel(const QString &label)
{
    m_label = label;
    // The button text gets the escaped copy, so an ampersand is not taken as a shortcut marker.
    // Measuring and painting use the raw m_label.
    setText(escapeMnemonic(label));
    updateGeometry();
    update();
}

void Toggle::setDescription(const QString &description)
{
    m_description = description;
    setAccessibleDescription(description);
    updateGeometry();
    update();
}

int Toggle::textWidthFor(int width) const
{
    // At 300 px wide, 300 - 38 - 16 leaves 246 px for text. Widths below 54 clamp to 0.
    return qMax(0, width - kTrackWidth - kGap);
}

int Toggle::textHeight(int textWidth) const
{
    const QFontMetrics label(theme::font(theme::kFontBody, QFont::Medium));
    // The 10'000 is just a height generous enough for wrapping; the returned rectangle has the
    // real height.
    int h = label.boundingRect(QRect(0, 0, textWidth, 10'000), Qt::TextWordWrap, m_label).height();
    if (!m_description.isEmpty()) {
        const QFontMetrics small(theme::font(theme::kFontSmall));
        h += kLineGap
             + small.boundingRect(QRect(0, 0, textWidth, 10'000), Qt::TextWordWrap, m_description)
                   .height();
    }
    return h;
}

QSize Toggle::sizeHint() const
{
    const QFontMetrics label(theme::font(theme::kFontBody, QFont::Medium));
    const QFontMetrics small(theme::font(theme::kFontSmall));
    // Prefer one line per text up to a comfortable measure; longer texts wrap.
    const int natural =
        qMax(label.horizontalAdvance(m_label), small.horizontalAdvance(m_description));
    // A text 500 px long is capped at 420, giving a width of 474; heightForWidth then takes the
    // same 54 px off again and wraps at 420.
    const int textWidth = qMin(natural, 420);
    const int width = textWidth + kGap + kTrackWidth;
    return {width, heightForWidth(width)};
}

QSize Toggle::minimumSizeHint() const
{
    return {kTrackWidth + kGap + 80, kTrackHeight};
}

int Toggle::heightForWidth(int width) const
{
    return qMax(kTrackHeight, textHeight(textWidthFor(width)));
}

bool Toggle::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}

void Toggle::checkStateSet()
{
    // A programmatic change jumps; only the user's click animates (nextCheckState).
    m_knob.stop();
    // Painting falls back to isChecked() once the animation is stopped, so the knob is at its end
    // position at the next repaint.
    m_knob.setStartValue(isChecked() ? 1.0 : 0.0);
    m_knob.setEndValue(isChecked() ? 1.0 : 0.0);
    update();
}

void Toggle::nextCheckState()
{
    // The base call flips the state first, so isChecked() below is already the new one: switching
    // on runs from 0 to 1, switching off from 1 to 0. The stop matters because start() does
    // nothing on an animation that is still running.
    QAbstractButton::nextCheckState();
    m_knob.stop();
    m_knob.setStartValue(isChecked() ? 0.0 : 1.0);
    m_knob.setEndValue(isChecked() ? 1.0 : 0.0);
    m_knob.start();
}

void Toggle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.5);

    const int textWidth = textWidthFor(width());
    const QFont labelFont = theme::font(theme::kFontBody, QFont::Medium);
    const QFontMetrics lfm(labelFont);
    const QRect labelRect =
        lfm.boundingRect(QRect(0, 0, textWidth, 10'000), Qt::TextWordWrap, m_label);
    const int total = textHeight(textWidth);
    // Centres the text block: 40 px of text in a height of 60 starts at 10. Text taller than the
    // widget starts at the top.
    int y = qMax(0, (height() - total) / 2);
    painter.setFont(labelFont);
    painter.setPen(theme::colour(theme::kTextPrimary));
    painter.drawText(QRect(0, y, textWidth, labelRect.height()), Qt::TextWordWrap, m_label);
    if (!m_description.isEmpty()) {
        y += labelRect.height() + kLineGap;
        painter.setFont(theme::font(theme::kFontSmall));
        painter.setPen(theme::colour(theme::kTextMuted));
        painter.drawText(QRect(0, y, textWidth, height() - y), Qt::TextWordWrap, m_description);
    }

    // t is the knob position, 0 for off and 1 for on. The animated value counts only while
    // running; otherwise the checked state decides.
    const qreal t = m_knob.state() == QAbstractAnimation::Running ? m_knob.currentValue().toReal()
                                                                  : (isChecked() ? 1.0 : 0.0);
    const QRectF track(width() - kTrackWidth, (height() - kTrackHeight) / 2.0, kTrackWidth,
                       kTrackHeight);
    const qreal r = kTrackHeight / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(
        theme::colour(underMouse() && isEnabled() ? theme::kBorderHover : theme::kBorderStrong));
    painter.drawRoundedRect(track, r, r);
    if (t > 0) {
        painter.save();
        // The gradient fades in over the plain track. Multiplying keeps the dimming of a disabled
        // toggle: 0.5 at t = 1, not full opacity.
        painter.setOpacity(painter.opacity() * t);
        painter.setBrush(theme::primaryGradient(track.left(), track.width()));
        painter.drawRoundedRect(track, r, r);
        painter.restore();
    }
    const qreal knob = kTrackHeight - 2 * kKnobInset;
    // The knob is 22 - 6 = 16 px wide and travels 38 - 6 - 16 = 16 px, so at t = 0.5 it sits 3 + 8
    // = 11 px from the track's left edge.
    const qreal knobX = track.left() + kKnobInset + t * (kTrackWidth - 2 * kKnobInset - knob);
    painter.setBrush(t > 0.5 ? QColor(Qt::white) : theme::colour(theme::kTextSecondary));
    painter.drawEllipse(QRectF(knobX, track.top() + kKnobInset, knob, knob));

    if (showsFocusRing(this)) {
        painter.setOpacity(1.0);
        paintFocusRing(painter, track.adjusted(-3, -3, 3, 3), r + 3);
    }
}

void Toggle::keyPressEvent(QKeyEvent *event)
{
    // A true result means the key was used up. Other keys go to the base class, which handles
    // Space.
    if (clickOnEnter(*this, event))
        return;
    QAbstractButton::keyPressEvent(event);
}

} // namespace orv::ui
