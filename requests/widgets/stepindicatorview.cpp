/*
 * Draws the progress of a wizard as round markers on a horizontal line, from a list of steps that
 * setSteps replaces as a whole. stepProgress turns that list into the current index and the
 * fraction of the line to fill; both the painting and the summary line rely on it. Horizontal
 * positions come from slotWidth and centreX, and the hover text divides by the same slot width, so
 * it names the step drawn under the pointer. Heights come from the constants below, which sizeHint
 * and paintEvent must keep sharing.
 */
#include "requests/widgets/stepindicatorview.h"

#include "shell/ui/theme.h"

#include <QtGui/QHelpEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QToolTip>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

// Pixels. sizeHint adds these up and paintEvent places things by them, so a change moves both
// together; the tick's corner offsets in paintEvent, however, are fixed numbers that fit a marker
// of 28.
constexpr int kMarker = 28;
constexpr int kTop = 4;
constexpr int kLabelGap = 8;

// Used for measuring, shortening and drawing alike, so the space reserved matches the text
// painted.
QFont labelFont()
{
    return theme::font(theme::kFontCaption, QFont::DemiBold);
}

QFont valueFont()
{
    return theme::font(theme::kFontCaption);
}

} // namespace

StepIndicatorView::StepIndicatorView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"wizard-steps"_s);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StepIndicatorView::setSteps(const QList<WizardStep> &steps)
{
    // The sizes are compared first because this form of std::equal reads as many items from
    // m_steps as the new list has, past its end if the new list is longer. Only these four fields
    // count as a change.
    const bool same = steps.size() == m_steps.size()
                      && std::equal(steps.cbegin(), steps.cend(), m_steps.cbegin(),
                                    [](const WizardStep &a, const WizardStep &b) {
                                        return a.key == b.key && a.label == b.label
                                               && a.value == b.value && a.done == b.done;
                                    });
    if (same)
        return;
    m_steps = steps;
    describe();
    update();
}

void StepIndicatorView::setNarrow(bool narrow)
{
    if (narrow == m_narrow)
        return;
    m_narrow = narrow;
    // The height hint depends on the narrow form and the vertical policy is Fixed, so the layout
    // has to ask again. setSteps needs no such call: the hint does not depend on the steps.
    updateGeometry();
    update();
}

QString StepIndicatorView::summaryLine() const
{
    // Without steps there is no current one, and the lookup below would index an empty list.
    if (m_steps.isEmpty())
        return {};
    const StepProgress progress = stepProgress(m_steps);
    return QString::number(progress.current + 1) + u'/' + QString::number(m_steps.size()) + u" · "_s
           + m_steps[progress.current].label;
}

void StepIndicatorView::describe()
{
    // Screen readers get the whole indicator as one sentence per step.
    QStringList parts;
    // Gives for example "1. Engine: Diesel ✓; 2. Files": the value and the check mark appear only
    // where the step has them.
    for (int i = 0; i < m_steps.size(); ++i) {
        const WizardStep &step = m_steps[i];
        QString part = QString::number(i + 1) + u". "_s + step.label;
        if (!step.value.isEmpty())
            part += u": "_s + step.value;
        if (step.done)
            part += u" ✓"_s;
        parts << part;
    }
    setAccessibleName(summaryLine());
    setAccessibleDescription(parts.join(u"; "_s));
}

QSize StepIndicatorView::sizeHint() const
{
    const int lines = m_narrow ? QFontMetrics(labelFont()).lineSpacing()
                               : QFontMetrics(labelFont()).lineSpacing()
                                     + QFontMetrics(valueFont()).lineSpacing();
    // With a line spacing of 14 for both fonts this is 4 + 28 + 8 + 28 + 4 = 72, or 58 when
    // narrow.
    return {480, kTop + kMarker + kLabelGap + lines + 4};
}

QSize StepIndicatorView::minimumSizeHint() const
{
    return {200, sizeHint().height()};
}

qreal StepIndicatorView::slotWidth() const
{
    // The full width for an empty list avoids a division by zero.
    return m_steps.isEmpty() ? width() : qreal(width()) / qreal(m_steps.size());
}

qreal StepIndicatorView::centreX(int index) const
{
    // At a width of 800 with 8 steps a slot is 100 wide, so the centres lie at 50, 150 and so on
    // up to 750.
    return slotWidth() * (index + 0.5);
}

void StepIndicatorView::paintEvent(QPaintEvent *)
{
    if (m_steps.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const StepProgress progress = stepProgress(m_steps);
    const qreal lineY = kTop + kMarker / 2.0;
    const qreal first = centreX(0);
    const qreal last = centreX(int(m_steps.size()) - 1);

    painter.setPen(QPen(theme::colour(theme::kBorderStrong), 2, Qt::SolidLine, Qt::RoundCap));
    // The lines are drawn before the markers, which then cover them where they meet.
    painter.drawLine(QPointF(first, lineY), QPointF(last, lineY));
    // With centres from 50 to 750 and a fraction of 0.5 the filled part ends at 400.
    const qreal filled = first + (last - first) * progress.fraction;
    // Skipped at fraction 0 and for a single step, where a line without length would still leave a
    // dot from its round caps.
    if (filled > first) {
        QPen pen(QBrush(theme::primaryGradient(first, last - first)), 2, Qt::SolidLine,
                 Qt::RoundCap);
        painter.setPen(pen);
        painter.drawLine(QPointF(first, lineY), QPointF(filled, lineY));
    }

    const QFontMetrics labels(labelFont());
    const QFontMetrics values(valueFont());
    for (int i = 0; i < m_steps.size(); ++i) {
        const WizardStep &step = m_steps[i];
        const bool current = i == progress.current;
        const QRectF marker(centreX(i) - kMarker / 2.0, kTop, kMarker, kMarker);
        // Done wins over current: a step that is both gets the tick, not the highlighted ring.
        if (step.done) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(theme::colour(theme::kAccent));
            painter.drawEllipse(marker);
            QPainterPath tick;
            // For a marker whose left edge is at 0 the tick runs through (8.5, 18), (12.5, 23) and
            // (20, 13.5).
            tick.moveTo(marker.left() + 8.5, marker.center().y());
            tick.lineTo(marker.left() + 12.5, marker.bottom() - 9);
            tick.lineTo(marker.right() - 8, marker.top() + 9.5);
            painter.setPen(QPen(theme::colour(theme::kTextOnAccent), 2.2, Qt::SolidLine,
                                Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(tick);
        } else {
            painter.setBrush(theme::colour(current ? theme::kSurfaceRaised : theme::kSurface));
            painter.setPen(QPen(theme::colour(current ? theme::kAccent : theme::kBorderHover),
                                current ? 2 : 1.2));
            // A pen 2 wide reaches 1 pixel to each side of the outline, so the inset keeps the
            // ring inside the marker's square.
            painter.drawEllipse(marker.adjusted(1, 1, -1, -1));
            painter.setFont(theme::font(theme::kFontSmall, QFont::DemiBold));
            painter.setPen(theme::colour(current ? theme::kAccent : theme::kTextMuted));
            painter.drawText(marker, Qt::AlignCenter, QString::number(i + 1));
        }
        if (m_narrow)
            continue;
        // The 4 pixels taken off keep neighbouring labels apart: a slot of 100 leaves 96 for the
        // text.
        const qreal slot = slotWidth() - 4;
        const QRectF labelRect(centreX(i) - slot / 2, kTop + kMarker + kLabelGap, slot,
                               labels.lineSpacing());
        painter.setFont(labelFont());
        painter.setPen(
            theme::colour(current || step.done ? theme::kTextPrimary : theme::kTextMuted));
        painter.drawText(labelRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                         labels.elidedText(step.label, Qt::ElideRight, int(slot)));
        if (!step.value.isEmpty()) {
            painter.setFont(valueFont());
            painter.setPen(theme::colour(theme::kTextSecondary));
            painter.drawText(labelRect.translated(0, labels.lineSpacing()),
                             Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                             values.elidedText(step.value, Qt::ElideRight, int(slot)));
        }
    }
    if (m_narrow) {
        painter.setFont(labelFont());
        painter.setPen(theme::colour(theme::kTextPrimary));
        painter.drawText(QRectF(0, kTop + kMarker + kLabelGap, width(), labels.lineSpacing()),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                         labels.elidedText(summaryLine(), Qt::ElideRight, width()));
    }
}

bool StepIndicatorView::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && !m_steps.isEmpty()) {
        auto *help = static_cast<QHelpEvent *>(event);
        // With slots 100 wide, x = 250 gives index 2. The clamp catches a position on the far
        // edge, which would give the number of steps; it needs a non-empty list, which the
        // condition above ensures.
        const int index =
            std::clamp(int(help->pos().x() / slotWidth()), 0, int(m_steps.size()) - 1);
        const WizardStep &step = m_steps[index];
        const QString tip = step.value.isEmpty() ? step.label : step.label + u": "_s + step.value;
        QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QWidget::event(event);
}

} // namespace orv
