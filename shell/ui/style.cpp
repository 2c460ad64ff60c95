/*
 * Measures and draws fields, combo boxes, text areas, scroll bars, menus and tool tips, and leaves
 * other requests to Fusion. Qt asks the size and rectangle functions for layout and mouse hits and
 * the draw functions for painting; both groups share the constants below, so a change to one of
 * them moves the layout and the picture together. Line edits, text areas and combo boxes get their
 * frame from paintField. In the overrides a return replaces Fusion's answer, while a break falls
 * through to the QProxyStyle call at the end.
 */
#include "shell/ui/style.h"

#include "shell/ui/icon.h"
#include "shell/ui/theme.h"

#include <QtGui/QPainter>
#include <QtGui/QTextDocument>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyleFactory>
#include <QtWidgets/QStyleOption>
#include <QtWidgets/QTextEdit>

using namespace Qt::StringLiterals;

namespace orv::ui {

namespace {

constexpr int kScrollBarExtent = 10;
constexpr int kScrollBarMinSlider = 32;
constexpr int kArrowPx = 16;
constexpr int kArrowArea = 34;
constexpr int kTextAreaMargin = 8;
constexpr int kMenuItemHeight = 32;

// A null widget gives false, because qobject_cast passes null through; callers need no check of
// their own.
bool isTextArea(const QWidget *widget)
{
    return qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QTextEdit *>(widget);
}

// False also for an option of another type, or for none, so callers can pass on whatever Qt gave
// them.
bool framedLineEdit(const QStyleOption *option)
{
    const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option);
    return frame && frame->lineWidth > 0;
}

// The frame of every input: raised fill, 1 px border that shows hover, focus and an error; focus
// and error add a fainter inner line so the frame reads heavier without moving the text.
void paintField(QPainter *painter, const QRect &rect, const QStyleOption *option,
                const QWidget *widget)
{
    const bool enabled = option->state & QStyle::State_Enabled;
    // A read-only field shows a value the user cannot change: drawn flat, like a disabled one,
    // with its text kept at full contrast.
    const bool readOnly = option->state & QStyle::State_ReadOnly;
    // Either source is enough: the style option may come without the focus flag although the
    // widget has the focus.
    const bool focus = (option->state & QStyle::State_HasFocus) || (widget && widget->hasFocus());
    const bool hover = enabled && !readOnly && (option->state & QStyle::State_MouseOver);
    // A widget without the property reads as false. Setting a dynamic property does not repaint a
    // widget by itself, so whoever sets it also has to call update().
    const bool invalid = widget && widget->property("invalid").toBool();
    QRgb border = theme::kBorderStrong;
    // The first match wins. A disabled field looks disabled even when it is invalid, a read-only
    // one keeps the quiet border until it has the focus, and on an editable field the error colour
    // goes before the focus colour.
    if (!enabled || (readOnly && !focus))
        border = theme::kBorder;
    else if (invalid)
        border = theme::kDanger;
    else if (focus)
        border = theme::kFocusRing;
    else if (hover)
        border = theme::kBorderHover;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // A 1 px pen is centred on its path; moving the path in by half a pixel fills whole pixels and
    // keeps the border inside the widget.
    const QRectF r = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    painter->setPen(QPen(theme::colour(border), 1));
    painter->setBrush(
        theme::colour(enabled && !readOnly ? theme::kSurfaceRaised : theme::kThemeColour));
    painter->drawRoundedRect(r, theme::kRadiusMedium, theme::kRadiusMedium);
    // The second line lies 1 px further in, with a radius 1 px smaller so that both curves run
    // parallel. It takes the colour chosen above at alpha 70 of 255.
    if (enabled && (focus || invalid)) {
        painter->setPen(QPen(theme::withAlpha(border, 70), 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(r.adjusted(1, 1, -1, -1), theme::kRadiusMedium - 1,
                                 theme::kRadiusMedium - 1);
    }
    painter->restore();
}

} // namespace

// QProxyStyle takes ownership of the Fusion style created here.
Style::Style()
    : QProxyStyle(QStyleFactory::create(u"Fusion"_s))
{
}

void Style::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    // With WA_Hover Qt repaints the widget when the pointer enters or leaves. Without it the hover
    // colours would appear only at the next repaint that has another cause.
    if (qobject_cast<QLineEdit *>(widget) || qobject_cast<QComboBox *>(widget)
        || qobject_cast<QScrollBar *>(widget) || isTextArea(widget))
        widget->setAttribute(Qt::WA_Hover);
    if (isTextArea(widget)) {
        // The rounded frame is the background; a filled viewport would square its corners.
        static_cast<QAbstractScrollArea *>(widget)->viewport()->setAutoFillBackground(false);
        // The margin belongs to the document, not to the widget, so it is set on the document the
        // editor has at this moment.
        if (auto *plain = qobject_cast<QPlainTextEdit *>(widget))
            plain->document()->setDocumentMargin(kTextAreaMargin);
        else if (auto *rich = qobject_cast<QTextEdit *>(widget))
            rich->document()->setDocumentMargin(kTextAreaMargin);
    }
}

// Gives the viewport its fill back before the base class lets go of the widget, because polish had
// turned it off.
void Style::unpolish(QWidget *widget)
{
    if (isTextArea(widget))
        static_cast<QAbstractScrollArea *>(widget)->viewport()->setAutoFillBackground(true);
    QProxyStyle::unpolish(widget);
}

int Style::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent:
        return kScrollBarExtent;
    case PM_ScrollBarSliderMin:
        return kScrollBarMinSlider;
    // QLineEdit copies this metric into its option's lineWidth, or 0 when it has no frame, and
    // framedLineEdit tests that value. With 0 here no line edit would get its field painted or its
    // padding.
    case PM_DefaultFrameWidth:
        if (isTextArea(widget) || qobject_cast<const QLineEdit *>(widget))
            return 1;
        break;
    case PM_MenuPanelWidth:
        return 1;
    case PM_MenuHMargin:
    case PM_MenuVMargin:
        return 5;
    case PM_ToolTipLabelFrameWidth:
        return 7;
    default:
        break;
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}

int Style::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                     QStyleHintReturn *returnData) const
{
    // 255 is fully opaque.
    if (hint == SH_ToolTipLabel_Opacity)
        return 255;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QSize Style::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                              const QWidget *widget) const
{
    switch (type) {
    case CT_LineEdit:
        // Text 100 wide asks for 100 + 2 * 12 = 124, and for a height of at least 38. An unframed
        // line edit gets Fusion's size, as the widget around it brings the padding.
        if (framedLineEdit(option))
            return {size.width() + 2 * kFieldPadding, qMax(size.height(), kFieldHeight)};
        break;
    case CT_ComboBox:
        // Left padding plus arrow area: contents 100 wide give 100 + 12 + 34 = 146. The edit field
        // in subControlRect takes the same 46 off again, so the two have to change together.
        return {size.width() + kFieldPadding + kArrowArea, qMax(size.height(), kFieldHeight)};
    case CT_MenuItem: {
        QSize s = QProxyStyle::sizeFromContents(type, option, size, widget);
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        // Separators keep the height Fusion gives them; other entries are at least 32 high.
        if (item && item->menuItemType != QStyleOptionMenuItem::Separator)
            s.setHeight(qMax(s.height(), kMenuItemHeight));
        return s;
    }
    default:
        break;
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

// For a framed line edit, 10 px come off each side here and the widget's own 2 make up the padding
// of 12.
QRect Style::subElementRect(SubElement element, const QStyleOption *option,
                            const QWidget *widget) const
{
    // QLineEdit keeps 2 px of its own inside this rectangle.
    if (element == SE_LineEditContents && framedLineEdit(option))
        return option->rect.adjusted(kFieldPadding - 2, 0, -(kFieldPadding - 2), 0);
    return QProxyStyle::subElementRect(element, option, widget);
}

QRect Style::subControlRect(ComplexControl control, const QStyleOptionComplex *option,
                            SubControl sub, const QWidget *widget) const
{
    // The combo rectangles are worked out for left-to-right and mirrored once at the end by
    // visualRect. The default case returns the base style's answer directly, so it is not mirrored
    // a second time.
    if (control == CC_ComboBox) {
        const QRect r = option->rect;
        QRect result;
        switch (sub) {
        case SC_ComboBoxFrame:
            result = r;
            break;
        case SC_ComboBoxArrow:
            // QRect::right() is the last column inside the rectangle, hence the + 1: at x 0 and
            // width 200 the arrow takes columns 166 to 199.
            result = QRect(r.right() - kArrowArea + 1, r.top(), kArrowArea, r.height());
            break;
        case SC_ComboBoxEditField:
            result = r.adjusted(kFieldPadding, 1, -kArrowArea, -1);
            break;
        default:
            return QProxyStyle::subControlRect(control, option, sub, widget);
        }
        return visualRect(option->direction, r, result);
    }

    if (control == CC_ScrollBar) {
        // No arrow buttons: the slider runs the whole length.
        if (const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option)) {
            const bool horizontal = bar->orientation == Qt::Horizontal;
            const QRect r = bar->rect;
            const int length = horizontal ? r.width() : r.height();
            // 64-bit, because maximum minus minimum can exceed an int, and so can the page step
            // times the length below.
            const qint64 range = qint64(bar->maximum) - bar->minimum;
            int slider = length;
            // Without a range there is nothing to scroll, and the slider keeps the full length.
            if (range > 0) {
                // The slider's share of the bar is the page's share of the content. With a range
                // of 0 to 900, a page step of 100 and a length of 200 this gives 100 * 200 / 1000
                // = 20, which the next line raises to 32.
                slider = int(qint64(bar->pageStep) * length / (range + bar->pageStep));
                // The inner qMin keeps the lower bound from passing the upper one on a bar shorter
                // than 32 px, as qBound needs.
                slider = qBound(qMin(kScrollBarMinSlider, length), slider, length);
            }
            // Maps the position onto the room the slider leaves free. In the example that is 200 -
            // 32 = 168, so position 450 puts the slider at 84.
            const int start = sliderPositionFromValue(
                bar->minimum, bar->maximum, bar->sliderPosition, length - slider, bar->upsideDown);
            const auto along = [&](int from, int extent) {
                return horizontal ? QRect(r.x() + from, r.y(), extent, r.height())
                                  : QRect(r.x(), r.y() + from, r.width(), extent);
            };
            // Page area, slider and page area fill the bar without gap or overlap: 0 to 84, 84 to
            // 116 and 116 to 200 in the example. Other parts, such as the arrow buttons, get an
            // empty rectangle.
            switch (sub) {
            case SC_ScrollBarGroove:
                return r;
            case SC_ScrollBarSlider:
                return along(start, slider);
            case SC_ScrollBarSubPage:
                return along(0, start);
            case SC_ScrollBarAddPage:
                return along(start + slider, length - start - slider);
            default:
                return {};
            }
        }
    }
    return QProxyStyle::subControlRect(control, option, sub, widget);
}

void Style::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                          const QWidget *widget) const
{
    switch (element) {
    case PE_PanelLineEdit:
        // A line edit inside a combo or spin box has no frame: its owner draws the field.
        if (framedLineEdit(option))
            paintField(painter, option->rect, option, widget);
        // Returns for unframed line edits too, so Fusion paints no panel of its own behind them.
        return;
    // PE_PanelLineEdit has already drawn fill and border in one go; a frame from Fusion would lie
    // on top of it.
    case PE_FrameLineEdit:
        return;
    case PE_Frame:
        if (isTextArea(widget)) {
            paintField(painter, option->rect, option, widget);
            return;
        }
        break;
    case PE_PanelTipLabel:
    case PE_PanelMenu:
        painter->save();
        painter->setPen(QPen(theme::colour(theme::kBorderStrong), 1));
        painter->setBrush(theme::colour(theme::kSurfaceRaised));
        // A rectangle drawn with a 1 px pen covers one more pixel to the right and below, so it is
        // made 1 px smaller to stay inside.
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
        return;
    // The menu's border came with its panel above.
    case PE_FrameMenu:
        return;
    case PE_FrameFocusRect:
        // A focused combo box shows it in its frame.
        if (qobject_cast<const QComboBox *>(widget))
            return;
        break;
    default:
        break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void Style::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                        const QWidget *widget) const
{
    // QFrame asks for its frame through this element, so text areas are caught here as well as
    // under PE_Frame.
    if (element == CE_ShapedFrame && isTextArea(widget)) {
        paintField(painter, option->rect, option, widget);
        return;
    }
    if (element == CE_MenuItem) {
        if (const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option)) {
            if (item->menuItemType == QStyleOptionMenuItem::Separator) {
                // The separator is a 1 px line at mid-height that ends 4 px short of each side.
                const int y = item->rect.center().y();
                painter->fillRect(QRect(item->rect.left() + 4, y, item->rect.width() - 8, 1),
                                  theme::colour(theme::kBorder));
                return;
            }
            // A quiet rounded highlight instead of Fusion's solid selection colour.
            QStyleOptionMenuItem plain(*item);
            // A disabled entry gets no highlight even while it is the selected one.
            if ((item->state & State_Selected) && (item->state & State_Enabled)) {
                painter->save();
                painter->setRenderHint(QPainter::Antialiasing);
                painter->setPen(Qt::NoPen);
                painter->setBrush(theme::colour(theme::kSurfaceHover));
                painter->drawRoundedRect(QRectF(item->rect).adjusted(0, 1, 0, -1),
                                         theme::kRadiusSmall, theme::kRadiusSmall);
                painter->restore();
            }
            // Fusion still draws text, icon, check mark and shortcut. It works on the copy without
            // the selected flag, as it would otherwise paint its solid selection over the
            // highlight.
            plain.state &= ~State_Selected;
            QProxyStyle::drawControl(element, &plain, painter, widget);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void Style::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                               QPainter *painter, const QWidget *widget) const
{
    if (control == CC_ComboBox) {
        if (const auto *combo = qstyleoption_cast<const QStyleOptionComboBox *>(option)) {
            // A combo box without a frame gets just the arrow.
            if (combo->frame)
                paintField(painter, combo->rect, option, widget);
            // Comes from the same function that Qt uses for mouse hits, and is already mirrored
            // for right-to-left.
            const QRect arrow = subControlRect(CC_ComboBox, combo, SC_ComboBoxArrow, widget);
            const bool enabled = combo->state & State_Enabled;
            // The pixmap is requested for the device's pixel ratio so that it stays sharp on
            // scaled screens; without a device, 1 is used.
            const qreal dpr = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
            const QPixmap chevron =
                Icon::pixmap(u"chevron-down"_s, kArrowPx,
                             theme::colour(enabled ? theme::kTextMuted : theme::kTextSubtle), dpr);
            painter->drawPixmap(QPointF(arrow.center().x() - kArrowPx / 2.0 + 0.5,
                                        arrow.center().y() - kArrowPx / 2.0 + 0.5),
                                chevron);
            return;
        }
    }
    if (control == CC_ScrollBar) {
        if (const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option)) {
            // With nothing to scroll neither groove nor slider is drawn, and the bar's area stays
            // empty.
            if (bar->maximum <= bar->minimum)
                return;
            const QRect slider = subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget);
            // Both conditions are needed: the pointer may be over the bar but beside the slider,
            // and then the slider stays thin.
            const bool hot = (bar->activeSubControls & SC_ScrollBarSlider)
                             && (bar->state & (State_MouseOver | State_Sunken));
            const qreal thickness = hot ? 8 : 6;
            const bool horizontal = bar->orientation == Qt::Horizontal;
            // The pill is thinner than the slider's rectangle, so the area that can be grabbed is
            // larger than what is seen. It also ends 2 px short at either end.
            const QRectF pill =
                horizontal ? QRectF(slider.left() + 2, slider.center().y() + 0.5 - thickness / 2,
                                    slider.width() - 4, thickness)
                           : QRectF(slider.center().x() + 0.5 - thickness / 2, slider.top() + 2,
                                    thickness, slider.height() - 4);
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(theme::colour(hot ? theme::kBorderHover : theme::kBorderStrong));
            painter->drawRoundedRect(pill, thickness / 2, thickness / 2);
            painter->restore();
            return;
        }
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

} // namespace orv::ui
