#pragma once

#include <QtWidgets/QProxyStyle>

namespace orv::ui {

// The application style: Fusion underneath, with the widgets Qt draws itself (line edits, combo
// boxes, text areas, scroll bars, menus, tool tips) drawn from the theme: rounded fields on the
// raised surface whose frame shows hover, focus (accent) and the `invalid` property (danger),
// thin scroll bars without arrows, quiet menus.
//
// We draw these in a style rather than with an application style sheet on purpose: with a style
// sheet, Qt re-applies the palette and font a widget had when it was first polished every time
// the widget moves to another parent, which silently undoes colours and fonts set later (a
// field's error colour, a badge's tone). With this style, setPalette and setFont just work.
class Style final : public QProxyStyle {
    Q_OBJECT

public:
    // Fields, combo boxes: height and inner horizontal padding.
    static constexpr int kFieldHeight = 38;
    static constexpr int kFieldPadding = 12;

    Style();

    void polish(QWidget *widget) override;
    void unpolish(QWidget *widget) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;

    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr,
                  const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override;
    QRect subElementRect(SubElement element, const QStyleOption *option,
                         const QWidget *widget) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                         const QWidget *widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                            QPainter *painter, const QWidget *widget = nullptr) const override;
};

} // namespace orv::ui
