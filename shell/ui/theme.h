#pragma once

#include <QtCore/QString>
#include <QtCore/QStringView>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QLinearGradient>
#include <QtGui/QPalette>
#include <QtGui/QRgb>

#include <optional>

class QApplication;
class QWidget;

// The one place where the look lives: colours, radii, spacing, type sizes and the width classes.
// Screens never hard-code any of these: they take them from here, or from the palette and style
// sheet that `apply` builds from them. Everything is dark; there is no light variant.
namespace orv::theme {

// --- Colours -----------------------------------------------------------------------------------

// Window and page background; also painted by the window before any content draws.
inline constexpr QRgb kBackground = 0xFF070B12;
// The theme colour: panels and bars that sit directly on the background.
inline constexpr QRgb kThemeColour = 0xFF060A10;
// Main buttons and the logo: a left-to-right gradient from cyan to blue.
inline constexpr QRgb kGradientStart = 0xFF00E5FF;
inline constexpr QRgb kGradientEnd = 0xFF2962FF;

// Surfaces, from the card on the page up to hovered and pressed controls.
inline constexpr QRgb kSurface = 0xFF0C121C;
inline constexpr QRgb kSurfaceRaised = 0xFF111927;
inline constexpr QRgb kSurfaceHover = 0xFF172132;
inline constexpr QRgb kSurfacePressed = 0xFF1D2940;
inline constexpr QRgb kBorder = 0xFF1A2433;
inline constexpr QRgb kBorderStrong = 0xFF27344A;
inline constexpr QRgb kBorderHover = 0xFF36455F;

inline constexpr QRgb kTextPrimary = 0xFFE6EDF7;
inline constexpr QRgb kTextSecondary = 0xFFB3BFD1;
inline constexpr QRgb kTextMuted = 0xFF8A97AB;
// Placeholders and disabled text; not for text the user has to read.
inline constexpr QRgb kTextSubtle = 0xFF5C697E;
// Text drawn on the gradient and on the bright solid fills.
inline constexpr QRgb kTextOnAccent = 0xFF031019;

inline constexpr QRgb kAccent = 0xFF00E5FF;
inline constexpr QRgb kAccentBlue = 0xFF2962FF;
inline constexpr QRgb kFocusRing = 0xFF22D3EE;

inline constexpr QRgb kSuccess = 0xFF34D399;
inline constexpr QRgb kWarning = 0xFFFBBF24;
inline constexpr QRgb kDanger = 0xFFFB7185;
inline constexpr QRgb kInfo = 0xFF38BDF8;
// Solid fills of the danger and success buttons.
inline constexpr QRgb kDangerFill = 0xFFE11D48;
inline constexpr QRgb kSuccessFill = 0xFF10B981;

// The dimmed layer behind dialogs and the drawer.
inline constexpr QRgb kBackdrop = 0xC0020408;
// Placeholder shapes while content loads, and their moving sheen.
inline constexpr QRgb kSkeleton = 0xFF131B28;
inline constexpr QRgb kSkeletonSheen = 0xFF1C2638;

// --- Shape, spacing, type ----------------------------------------------------------------------

inline constexpr int kRadiusSmall = 6;
inline constexpr int kRadiusMedium = 8;
inline constexpr int kRadiusLarge = 12;
inline constexpr int kRadiusXLarge = 16;

// A 4 px grid.
inline constexpr int kSpace1 = 4;
inline constexpr int kSpace2 = 8;
inline constexpr int kSpace3 = 12;
inline constexpr int kSpace4 = 16;
inline constexpr int kSpace5 = 20;
inline constexpr int kSpace6 = 24;
inline constexpr int kSpace8 = 32;

// Type sizes in pixels.
inline constexpr int kFontCaption = 12;
inline constexpr int kFontSmall = 13;
inline constexpr int kFontBody = 14;
inline constexpr int kFontLead = 16;
inline constexpr int kFontHeading = 18;
inline constexpr int kFontTitle = 22;
inline constexpr int kFontDisplay = 28;

// The application typeface, registered from the resources at start.
inline constexpr char kFontFamily[] = "Inter";

// Width classes of the window's content width. Below kLarge the window is narrow.
inline constexpr int kWidthSmall = 640;
inline constexpr int kWidthMedium = 768;
inline constexpr int kWidthLarge = 1024;
inline constexpr int kWidthXLarge = 1280;
// The signed-in content is at most this wide, centred.
inline constexpr int kContentMaxWidth = 1400;

[[nodiscard]] inline QColor colour(QRgb rgb)
{
    return QColor::fromRgba(rgb);
}

// `rgb` with its alpha replaced by `alpha` (0..255).
[[nodiscard]] inline QColor withAlpha(QRgb rgb, int alpha)
{
    QColor c = QColor::fromRgba(rgb);
    c.setAlpha(alpha);
    return c;
}

[[nodiscard]] constexpr bool isNarrow(int contentWidth)
{
    return contentWidth < kWidthLarge;
}

// The main gradient, left to right across `width` pixels starting at `left`.
[[nodiscard]] QLinearGradient primaryGradient(qreal left, qreal width);

// --- Tones -------------------------------------------------------------------------------------

// The nine tones of status badges.
enum class Tone { Slate, Cyan, Blue, Violet, Amber, Orange, Emerald, Rose, Fuchsia };

struct ToneColours {
    QColor foreground;
    QColor background;
    QColor border;
};

[[nodiscard]] ToneColours toneColours(Tone tone);
// The tone named in lower case ("slate", "cyan", ...), or nothing for another name.
[[nodiscard]] std::optional<Tone> toneFromName(QStringView name);

// --- Text --------------------------------------------------------------------------------------

enum class TextStyle {
    Eyebrow,   // small upper-case caption above a title, in the accent colour
    Display,   // large numbers and hero titles
    Title,     // page titles
    Heading,   // card and dialog titles
    Body,      // ordinary text
    Secondary, // body text one step back
    Muted,     // supporting text and subtitles
    Caption,   // the smallest text: hints, meta lines
};

// The application typeface at a pixel size and weight.
[[nodiscard]] QFont font(int pixelSize, QFont::Weight weight = QFont::Normal);
[[nodiscard]] QFont font(TextStyle style);
[[nodiscard]] QColor textColour(TextStyle style);
// Sets the font and text colour of `widget` (typically a QLabel) for `style`.
void applyTextStyle(QWidget *widget, TextStyle style);
// Sets only the text colour of `widget` (a label's own colour: a name, a headline, a status).
void setTextColour(QWidget *widget, QRgb rgb);

// --- Application -------------------------------------------------------------------------------

[[nodiscard]] QPalette palette();

// Makes the whole application dark: the application style (ui::Style, which draws the widgets Qt
// draws itself from these tokens), the palette and the default font (the family must already be
// registered). Call once, after the typeface is loaded and before the first window is shown.
// There is deliberately no application style sheet (see ui::Style for why); screens colour text
// with `applyTextStyle` or their palette.
void apply(QApplication &app);

} // namespace orv::theme
