#pragma once

#include <QtGui/QColor>
#include <QtGui/QRgb>

// The one place where the look's colours live. Screens never hard-code a colour: they take it
// from here (or from the palette and style sheet built from these values).
namespace orv::theme {

// Window and page background; also painted by the window before any content draws.
inline constexpr QRgb kBackground = 0xFF070B12;
// The theme colour: panels and bars that sit directly on the background.
inline constexpr QRgb kThemeColour = 0xFF060A10;
// Main buttons and the logo: a left-to-right gradient from cyan to blue.
inline constexpr QRgb kGradientStart = 0xFF00E5FF;
inline constexpr QRgb kGradientEnd = 0xFF2962FF;

inline constexpr QRgb kTextPrimary = 0xFFE6EDF7;
inline constexpr QRgb kTextMuted = 0xFF8A97AB;

// The application typeface, registered from the resources at start.
inline constexpr char kFontFamily[] = "Inter";

[[nodiscard]] inline QColor colour(QRgb rgb)
{
    return QColor::fromRgba(rgb);
}

} // namespace orv::theme
