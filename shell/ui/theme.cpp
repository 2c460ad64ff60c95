/*
 * Turns the raw colour and size constants into Qt gradients, fonts, colours and palettes, and
 * installs them on the application. Text goes through a style value: one switch picks its font,
 * another its colour, and applyTextStyle puts both on a widget. Badge tones come from a single
 * table, read by position for colours and by name for lookups. Nothing here keeps mutable state,
 * so the functions return fresh values on each call.
 */
#include "shell/ui/theme.h"

#include "shell/ui/style.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <array>

namespace orv::theme {

namespace {

// The row position is the link to the Tone enum: toneColours indexes with the enum value and
// toneFromName casts the index back. A new tone must go at the same position in both, or badges
// take another tone's colours.
struct ToneEntry {
    QStringView name;
    QRgb foreground;
};

// Foregrounds bright enough for small text on the dark surfaces; fill and border are the same
// hue, faint, so that a row of badges reads as colour coding rather than as buttons.
constexpr std::array<ToneEntry, 9> kTones{{
    {u"slate", 0xFF94A3B8},
    {u"cyan", 0xFF22D3EE},
    {u"blue", 0xFF60A5FA},
    {u"violet", 0xFFA78BFA},
    {u"amber", 0xFFFBBF24},
    {u"orange", 0xFFFB923C},
    {u"emerald", 0xFF34D399},
    {u"rose", 0xFFFB7185},
    {u"fuchsia", 0xFFE879F9},
}};

// Alphas out of 255: the fill is about 12 % opaque and the border about 28 %.
constexpr int kToneFillAlpha = 30;
constexpr int kToneBorderAlpha = 72;

} // namespace

QLinearGradient primaryGradient(qreal left, qreal width)
{
    QLinearGradient gradient(left, 0, left + width, 0);
    gradient.setColorAt(0, colour(kGradientStart));
    gradient.setColorAt(1, colour(kGradientEnd));
    return gradient;
}

ToneColours toneColours(Tone tone)
{
    // The checked at() throws for a value outside the table rather than reading past it.
    const QRgb fg = kTones.at(static_cast<std::size_t>(tone)).foreground;
    return {colour(fg), withAlpha(fg, kToneFillAlpha), withAlpha(fg, kToneBorderAlpha)};
}

std::optional<Tone> toneFromName(QStringView name)
{
    // The match is exact and case-sensitive: "amber" is found at index 4 and gives Tone::Amber,
    // while "Amber" or an empty name gives nothing.
    for (std::size_t i = 0; i < kTones.size(); ++i) {
        if (kTones.at(i).name == name)
            return static_cast<Tone>(i);
    }
    return std::nullopt;
}

QFont font(int pixelSize, QFont::Weight weight)
{
    QFont f(QString::fromUtf8(kFontFamily));
    // A pixel size, unlike a point size, does not change with the logical DPI of the screen.
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QFont font(TextStyle style)
{
    switch (style) {
    case TextStyle::Eyebrow: {
        QFont f = font(kFontCaption, QFont::DemiBold);
        f.setCapitalization(QFont::AllUppercase);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
        return f;
    }
    case TextStyle::Display: {
        QFont f = font(kFontDisplay, QFont::Bold);
        // Absolute spacing is in pixels per character, so ten characters come out about 4 px
        // narrower.
        f.setLetterSpacing(QFont::AbsoluteSpacing, -0.4);
        return f;
    }
    case TextStyle::Title: {
        QFont f = font(kFontTitle, QFont::DemiBold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, -0.2);
        return f;
    }
    case TextStyle::Heading:
        return font(kFontLead, QFont::DemiBold);
    case TextStyle::Body:
    case TextStyle::Secondary:
        return font(kFontBody);
    case TextStyle::Muted:
        return font(kFontSmall);
    case TextStyle::Caption:
        return font(kFontCaption);
    }
    // Reached only with a value outside the enum. Without a default label, the compiler can warn
    // when a new style has no case.
    return font(kFontBody);
}

QColor textColour(TextStyle style)
{
    switch (style) {
    case TextStyle::Eyebrow:
        return colour(kAccent);
    case TextStyle::Display:
    case TextStyle::Title:
    case TextStyle::Heading:
    case TextStyle::Body:
        return colour(kTextPrimary);
    case TextStyle::Secondary:
        return colour(kTextSecondary);
    case TextStyle::Muted:
    case TextStyle::Caption:
        return colour(kTextMuted);
    }
    return colour(kTextPrimary);
}

void applyTextStyle(QWidget *widget, TextStyle style)
{
    widget->setFont(font(style));
    QPalette p = widget->palette();
    // Labels draw with WindowText, text editors and item views with Text; setting both makes one
    // call work for either kind.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text}) {
        p.setColor(QPalette::Active, role, textColour(style));
        p.setColor(QPalette::Inactive, role, textColour(style));
        p.setColor(QPalette::Disabled, role, colour(kTextSubtle));
    }
    widget->setPalette(p);
}

void setTextColour(QWidget *widget, QRgb rgb)
{
    QPalette p = widget->palette();
    // Without a colour group this sets all three, so the text keeps this colour when disabled too.
    // A later applyTextStyle overwrites it.
    p.setColor(QPalette::WindowText, colour(rgb));
    widget->setPalette(p);
}

QPalette palette()
{
    QPalette p;
    // Active and Inactive share one colour, so a window looks the same after losing focus.
    const auto set = [&p](QPalette::ColorRole role, QRgb active, QRgb disabled) {
        p.setColor(QPalette::Active, role, colour(active));
        p.setColor(QPalette::Inactive, role, colour(active));
        p.setColor(QPalette::Disabled, role, colour(disabled));
    };
    set(QPalette::Window, kBackground, kBackground);
    set(QPalette::WindowText, kTextPrimary, kTextSubtle);
    set(QPalette::Base, kSurfaceRaised, kThemeColour);
    set(QPalette::AlternateBase, kSurface, kThemeColour);
    set(QPalette::Text, kTextPrimary, kTextSubtle);
    set(QPalette::PlaceholderText, kTextSubtle, kTextSubtle);
    set(QPalette::Button, kSurfaceRaised, kSurface);
    set(QPalette::ButtonText, kTextPrimary, kTextSubtle);
    set(QPalette::BrightText, kDanger, kDanger);
    set(QPalette::Highlight, kAccentBlue, kSurfaceHover);
    set(QPalette::HighlightedText, 0xFFFFFFFF, kTextSubtle);
    set(QPalette::Link, kAccent, kTextSubtle);
    set(QPalette::LinkVisited, kAccent, kTextSubtle);
    set(QPalette::ToolTipBase, kSurfaceRaised, kSurfaceRaised);
    set(QPalette::ToolTipText, kTextPrimary, kTextPrimary);
    set(QPalette::Light, kBorderHover, kBorderStrong);
    set(QPalette::Midlight, kBorderStrong, kBorder);
    set(QPalette::Mid, kBorder, kBorder);
    set(QPalette::Dark, kThemeColour, kThemeColour);
    set(QPalette::Shadow, 0xFF000000, 0xFF000000);
    return p;
}

void apply(QApplication &app)
{
    // QApplication takes ownership of the style. The palette follows it, so these colours are the
    // ones left in place.
    app.setStyle(new ui::Style);
    app.setPalette(palette());
    app.setFont(font(kFontBody));
}

} // namespace orv::theme
