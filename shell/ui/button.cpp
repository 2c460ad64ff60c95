/*
 * Replaces the native look of a push button with one painted from the theme, leaving click and
 * default-button behaviour to QPushButton. One metrics table feeds both the size hints and the
 * painting, so the space asked for matches what is drawn. Setters store state and request a new
 * layout, a repaint or both, depending on what the change affects. Painting goes from body to icon
 * or spinner and text, then the focus ring; while loading, a timer advances the spinner's angle
 * and triggers the repaints.
 */
#include "shell/ui/button.h"

#include "shell/ui/focusring.h"
#include "shell/ui/icon.h"
#include "shell/ui/keyboard.h"
#include "shell/ui/mnemonic.h"
#include "shell/ui/spinner.h"
#include "shell/ui/theme.h"

#include <QtCore/QtMath>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace orv::ui {

Button::Button(const QString &text, Variant variant, QWidget *parent)
    : QPushButton(parent)
    , m_variant(variant)
{
    // Goes through this class's setText(), so the initial text is escaped like later ones.
    setText(text);
    // Qt turns autoDefault on for push buttons inside a dialog, which would let Enter pick this
    // button without setSubmit().
    setAutoDefault(false);
    // Repaints when the mouse enters or leaves; the painting code reads underMouse() and would
    // otherwise show a stale hover state.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_spinTimer.setInterval(Spinner::kStepMs);
    connect(&m_spinTimer, &QTimer::timeout, this, [this] {
        m_spinAngle = (m_spinAngle + Spinner::kStepDegrees) % 360;
        update();
    });
}

// text() returns the escaped form from here on, so measuring and painting use label(). The base
// setter is not virtual: a call through a QPushButton pointer skips the escaping.
void Button::setText(const QString &text)
{
    QPushButton::setText(escapeMnemonic(text));
}

QString Button::label() const
{
    return stripMnemonic(text());
}

void Button::setVariant(Variant variant)
{
    m_variant = variant;
    // Variants differ only in colour, so no new layout is needed, unlike a change of size or icon.
    update();
}

void Button::setButtonSize(Size size)
{
    m_size = size;
    updateGeometry();
    update();
}

void Button::setIconName(const QString &name)
{
    m_iconName = name;
    updateGeometry();
    update();
}

void Button::setFullWidth(bool fullWidth)
{
    m_fullWidth = fullWidth;
    setSizePolicy(fullWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateGeometry();
}

void Button::setLoading(bool loading)
{
    // A repeated setLoading(true) must stop here: it would record the disabled state set by the
    // first call as the earlier one, and the button would stay disabled after loading.
    if (loading == m_loading)
        return;
    m_loading = loading;
    if (loading) {
        m_enabledBeforeLoading = isEnabled();
        setEnabled(false);
        m_spinAngle = 0;
        m_spinTimer.start();
    } else {
        m_spinTimer.stop();
        setEnabled(m_enabledBeforeLoading);
    }
    update();
}

void Button::setSubmit(bool submit)
{
    setDefault(submit);
}

// The values are positional, in the order of the Metrics fields: height, padding, fontPx, iconPx,
// gap, radius.
Button::Metrics Button::metrics(Size size)
{
    switch (size) {
    case Size::Small:
        return {32, 12, theme::kFontSmall, 14, 6, theme::kRadiusSmall};
    case Size::Medium:
        return {38, 16, theme::kFontBody, 16, 8, theme::kRadiusMedium};
    case Size::Large:
        return {46, 22, theme::kFontLead - 1, 18, 10, theme::kRadiusMedium + 2};
    }
    return metrics(Size::Medium);
}

QFont Button::labelFont() const
{
    return theme::font(metrics(m_size).fontPx, QFont::DemiBold);
}

// Without text the button is a square of its height. Example for Medium with text 50.2 pixels
// wide: 2 * 16 + 51 + 1 = 84, or 108 with an icon (16 plus a gap of 8), by 38 high.
QSize Button::sizeHint() const
{
    // The same in and out of the loading state, so a busy button never changes its size.
    const Metrics m = metrics(m_size);
    const QString shown = label();
    const bool hasIcon = !m_iconName.isEmpty();
    if (shown.isEmpty())
        return {m.height, m.height};
    // Rounded up, and a pixel of slack, so that the text never gets elided at its own size.
    int width = 2 * m.padding + qCeil(QFontMetricsF(labelFont()).horizontalAdvance(shown)) + 1;
    if (hasIcon)
        width += m.iconPx + m.gap;
    // A very short label still gets at least a square.
    return {qMax(width, m.height), m.height};
}

// A full-width button may shrink to a square, its text elided on the way; others never ask for
// less than their full text.
QSize Button::minimumSizeHint() const
{
    const Metrics m = metrics(m_size);
    return m_fullWidth ? QSize(m.height, m.height) : sizeHint();
}

QColor Button::foreground() const
{
    switch (m_variant) {
    case Variant::Primary:
    case Variant::Success:
        return theme::colour(theme::kTextOnAccent);
    case Variant::Danger:
        return QColor(Qt::white);
    case Variant::Secondary:
        return theme::colour(theme::kTextPrimary);
    case Variant::Ghost:
        return theme::colour(underMouse() && isEnabled() ? theme::kTextPrimary
                                                         : theme::kTextSecondary);
    }
    return theme::colour(theme::kTextPrimary);
}

void Button::paintBody(QPainter &painter, const QRectF &body) const
{
    const Metrics m = metrics(m_size);
    // A disabled button can still be under the mouse, so hover counts only while it is enabled.
    const bool hovered = underMouse() && isEnabled();
    const bool pressed = isDown();
    QPainterPath shape;
    shape.addRoundedRect(body, m.radius, m.radius);

    switch (m_variant) {
    case Variant::Primary:
        painter.fillPath(shape, theme::primaryGradient(body.left(), body.width()));
        break;
    case Variant::Danger:
        painter.fillPath(shape, theme::colour(theme::kDangerFill));
        break;
    case Variant::Success:
        painter.fillPath(shape, theme::colour(theme::kSuccessFill));
        break;
    case Variant::Secondary: {
        const QRgb fill = pressed   ? theme::kSurfacePressed
                          : hovered ? theme::kSurfaceHover
                                    : theme::kSurfaceRaised;
        painter.fillPath(shape, theme::colour(fill));
        painter.setPen(
            QPen(theme::colour(hovered ? theme::kBorderHover : theme::kBorderStrong), 1));
        // The half-pixel inset keeps the 1-pixel frame within the body instead of being cut off at
        // the widget's edge.
        painter.drawRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), m.radius, m.radius);
        break;
    }
    case Variant::Ghost:
        if (pressed)
            painter.fillPath(shape, theme::colour(theme::kSurfacePressed));
        else if (hovered)
            painter.fillPath(shape, theme::colour(theme::kSurfaceHover));
        break;
    }

    // The filled variants brighten under the mouse and darken while pressed.
    const bool filled = m_variant == Variant::Primary || m_variant == Variant::Danger
                        || m_variant == Variant::Success;
    // Tested before hover, since a button held down is normally under the mouse as well. The
    // overlays are black at 40 of 255 and white at 30 of 255, laid over whatever fill the variant
    // has.
    if (filled && pressed)
        painter.fillPath(shape, QColor(0, 0, 0, 40));
    else if (filled && hovered)
        painter.fillPath(shape, QColor(255, 255, 255, 30));
}

void Button::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Metrics m = metrics(m_size);
    const QRectF body = QRectF(rect());
    // The opacity applies to everything drawn up to the focus ring. A busy button is disabled too,
    // but is dimmed less so that its spinner stays clear.
    if (!isEnabled())
        painter.setOpacity(m_loading ? 0.8 : 0.45);
    paintBody(painter, body);

    const QColor fg = foreground();
    const QString shown = label();
    const bool hasIcon = !m_iconName.isEmpty();
    const QFont font = labelFont();
    const QFontMetrics fm(font);

    // Centre the icon slot and the text as one group; without an icon a busy button shows only
    // its spinner, centred.
    const int available = qMax(0, width() - 2 * m.padding - (hasIcon ? m.iconPx + m.gap : 0));
    const QString elided = fm.elidedText(shown, Qt::ElideRight, available);
    const int textWidth = elided.isEmpty() ? 0 : fm.horizontalAdvance(elided);
    // The gap counts only when both icon and text are drawn. Example for Medium, 120 wide, with an
    // icon and text of 50: available is 120 - 32 - 24 = 64, so nothing is elided; the group is 16
    // + 8 + 50 = 74, the icon starts at x = 23 and the text at 47.
    const int group = (hasIcon ? m.iconPx : 0) + (hasIcon && textWidth ? m.gap : 0) + textWidth;
    qreal x = (width() - group) / 2.0;
    const QRectF iconRect(x, (height() - m.iconPx) / 2.0, m.iconPx, m.iconPx);

    if (m_loading && !hasIcon) {
        const QRectF centre((width() - m.iconPx) / 2.0, (height() - m.iconPx) / 2.0, m.iconPx,
                            m.iconPx);
        Spinner::paint(painter, centre, m_spinAngle, fg);
    } else {
        if (hasIcon) {
            if (m_loading) {
                // The spinner takes the icon's rectangle, so the text does not shift when loading
                // starts or ends.
                Spinner::paint(painter, iconRect, m_spinAngle, fg);
            } else {
                const QPixmap pm = Icon::pixmap(m_iconName, m.iconPx, fg, devicePixelRatioF());
                painter.drawPixmap(iconRect.topLeft(), pm);
            }
            x += m.iconPx + (textWidth ? m.gap : 0);
        }
        if (textWidth) {
            painter.setFont(font);
            painter.setPen(fg);
            painter.drawText(QRectF(x, 0, textWidth + 1, height()),
                             Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, elided);
        }
    }

    if (showsFocusRing(this)) {
        // Undoes the dimming set above, so the ring is drawn at full strength.
        painter.setOpacity(1.0);
        if (m_variant == Variant::Primary) {
            // On the bright gradient, a dark inner line keeps the ring visible.
            painter.setPen(QPen(theme::colour(theme::kBackground), 2));
            painter.drawRoundedRect(body.adjusted(2, 2, -2, -2), m.radius - 2, m.radius - 2);
        }
        paintFocusRing(painter, body, m.radius);
    }
}

// A key that clickOnEnter() reports as handled stops here, so the base class cannot act on it a
// second time. The rest, Space included, keep their QPushButton behaviour.
void Button::keyPressEvent(QKeyEvent *event)
{
    if (clickOnEnter(*this, event))
        return;
    QPushButton::keyPressEvent(event);
}

} // namespace orv::ui
