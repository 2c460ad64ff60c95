/*
 * Checks the look of the shell by reading back the application's palette and font, pixels of
 * grabbed widgets and rendered icons, and contrast ratios computed from the theme's colours.
 * initTestCase() sets up the interface once, and the later tests read that shared application
 * state without changing it. The helpers at the top work out contrast on opaque colours, so a
 * translucent background has to be composed onto its surface first.
 */
#include "shell/ui/icon.h"
#include "shell/ui/style.h"
#include "shell/ui/theme.h"
#include "tests/shell/uitest.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSet>
#include <QtGui/QFontInfo>
#include <QtSvg/QSvgRenderer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include <cmath>

using namespace Qt::StringLiterals;
using namespace orv;

namespace {

// WCAG relative luminance and contrast ratio.
double luminance(const QColor &c)
{
    // Undoes the display encoding of one channel, from 0 to 1, before weighting. The weights add
    // up to 1, so black gives 0 and white gives 1; alpha is not looked at.
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    // The order of the colours does not matter, as the lighter one goes on top. The result runs
    // from 1 for equal colours to 21 for white on black: (1 + 0.05) / (0 + 0.05).
    const double la = luminance(a);
    const double lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// `over` with its alpha composed onto the opaque `under`.
QColor composite(const QColor &over, const QColor &under)
{
    // With alpha 0.25, a channel of 1.0 over 0.2 gives 0.25 + 0.15 = 0.4. The result is opaque, as
    // contrast() needs.
    const double a = over.alphaF();
    return QColor::fromRgbF(float(over.redF() * a + under.redF() * (1 - a)),
                            float(over.greenF() * a + under.greenF() * (1 - a)),
                            float(over.blueF() * a + under.blueF() * (1 - a)));
}

} // namespace

class ThemeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test::prepareUi(); }

    void applicationIsDarkAndUsesTheTypeface()
    {
        QCOMPARE(QApplication::palette().color(QPalette::Window).rgba(), theme::kBackground);
        QCOMPARE(QApplication::palette().color(QPalette::WindowText).rgba(), theme::kTextPrimary);
        // QFontInfo reports the font really in use, so this fails when the typeface is not loaded
        // and Qt falls back to another.
        QCOMPARE(QFontInfo(QApplication::font()).family(), u"Inter"_s);
        QCOMPARE(QApplication::font().pixelSize(), theme::kFontBody);
        QVERIFY(qobject_cast<ui::Style *>(QApplication::style()));
        // An application style sheet would make Qt wrap the style in one of its own and take over
        // drawing, so there must be none.
        QVERIFY(qApp->styleSheet().isEmpty());
    }

    void coloursSetOnAShownWidgetSurviveAMove()
    {
        // Screens recolour labels that are already on screen (an error, a tone) and move
        // widgets between containers (narrow and wide layouts); neither may undo the other.
        QWidget first;
        QWidget second;
        auto *label = new QLabel(u"Balance"_s, &first);
        first.show();
        second.show();
        QVERIFY(QTest::qWaitForWindowExposed(&second));
        // Applied while the label is on screen; the checks after the move then show that its own
        // colour and font win over what the new parent hands down.
        theme::applyTextStyle(label, theme::TextStyle::Eyebrow);
        label->setParent(&second);
        // setParent() hides a widget, so it has to be shown again.
        label->show();
        QCOMPARE(label->palette().color(QPalette::WindowText).rgba(), theme::kAccent);
        QCOMPARE(label->font().pixelSize(), theme::kFontCaption);
        QCOMPARE(label->font().capitalization(), QFont::AllUppercase);
    }

    void fieldsAreDrawnByTheTheme_data()
    {
        QTest::addColumn<bool>("invalid");
        QTest::addColumn<QRgb>("frame");
        QTest::newRow("normal") << false << theme::kBorderStrong;
        QTest::newRow("invalid") << true << theme::kDanger;
    }

    void fieldsAreDrawnByTheTheme()
    {
        QFETCH(bool, invalid);
        QFETCH(QRgb, frame);
        QLineEdit edit;
        // The style learns of an error from this dynamic property; it is set before the grab,
        // which is when the frame is drawn.
        edit.setProperty("invalid", invalid);
        edit.resize(240, edit.sizeHint().height());
        QCOMPARE(edit.sizeHint().height(), ui::Style::kFieldHeight);
        const QImage image = edit.grab().toImage();
        // x 120 is the middle of a field 240 wide, away from its corners, and the field is empty,
        // so the pixel is plain fill. The frame is compared without alpha, by masking the top
        // byte.
        QCOMPARE(image.pixel(120, image.height() / 2), theme::kSurfaceRaised);
        // The middle of the top edge is the frame's colour.
        QCOMPARE(image.pixel(120, 0) & 0x00FFFFFF, frame & 0x00FFFFFF);
    }

    void readableContrast_data()
    {
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("background");
        // 7.0 and 4.5 are the WCAG contrast minimums for normal text at levels AAA and AA.
        QTest::addColumn<double>("minimum");
        const QColor bg = theme::colour(theme::kBackground);
        const QColor surface = theme::colour(theme::kSurface);
        const QColor raised = theme::colour(theme::kSurfaceRaised);
        QTest::newRow("primary on page") << theme::colour(theme::kTextPrimary) << bg << 7.0;
        QTest::newRow("secondary on card")
            << theme::colour(theme::kTextSecondary) << surface << 7.0;
        QTest::newRow("muted on raised") << theme::colour(theme::kTextMuted) << raised << 4.5;
        QTest::newRow("accent on card") << theme::colour(theme::kAccent) << surface << 4.5;
        QTest::newRow("danger on card") << theme::colour(theme::kDanger) << surface << 4.5;
        QTest::newRow("warning on page") << theme::colour(theme::kWarning) << bg << 4.5;
        // A label sits over the middle of the gradient.
        const QColor middle = QColor::fromRgbF(float((theme::colour(theme::kGradientStart).redF()
                                                      + theme::colour(theme::kGradientEnd).redF())
                                                     / 2),
                                               float((theme::colour(theme::kGradientStart).greenF()
                                                      + theme::colour(theme::kGradientEnd).greenF())
                                                     / 2),
                                               float((theme::colour(theme::kGradientStart).blueF()
                                                      + theme::colour(theme::kGradientEnd).blueF())
                                                     / 2));
        QTest::newRow("label on primary") << theme::colour(theme::kTextOnAccent) << middle << 4.5;
        QTest::newRow("label on danger")
            << QColor(Qt::white) << theme::colour(theme::kDangerFill) << 4.5;
        QTest::newRow("label on success")
            << theme::colour(theme::kTextOnAccent) << theme::colour(theme::kSuccessFill) << 4.5;
        for (const char *name :
             {"slate", "cyan", "blue", "violet", "amber", "orange", "emerald", "rose", "fuchsia"}) {
            // The result is used without a check, so each name in the list must be one
            // toneFromName() knows.
            const theme::ToneColours tone =
                theme::toneColours(*theme::toneFromName(QString::fromUtf8(name)));
            // A tone's background may be translucent, and contrast() ignores alpha, so the colour
            // is first laid over the card.
            QTest::newRow(name) << tone.foreground << composite(tone.background, surface) << 4.5;
        }
    }

    void readableContrast()
    {
        QFETCH(QColor, text);
        QFETCH(QColor, background);
        QFETCH(double, minimum);
        const double ratio = contrast(text, background);
        QVERIFY2(ratio >= minimum, qPrintable(u"contrast %1"_s.arg(ratio, 0, 'f', 2)));
    }

    void toneNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("known");
        QTest::addColumn<int>("tone");
        // The position in this list is the expected enum value, slate 0 to fuchsia 8, so it must
        // keep the order of theme::Tone.
        const QStringList names{u"slate"_s,  u"cyan"_s,    u"blue"_s, u"violet"_s, u"amber"_s,
                                u"orange"_s, u"emerald"_s, u"rose"_s, u"fuchsia"_s};
        for (int i = 0; i < names.size(); ++i)
            QTest::newRow(qPrintable(names.at(i))) << names.at(i) << true << i;
        // Names are matched exactly, case included. The 0 in these rows only fills the column, as
        // the tone is compared for known names alone.
        QTest::newRow("upper case") << u"Slate"_s << false << 0;
        QTest::newRow("other") << u"grey"_s << false << 0;
        QTest::newRow("empty") << QString() << false << 0;
    }

    void toneNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, known);
        QFETCH(int, tone);
        const std::optional<theme::Tone> found = theme::toneFromName(name);
        QCOMPARE(found.has_value(), known);
        if (known)
            QCOMPARE(static_cast<int>(*found), tone);
    }

    void tonesAreDistinct()
    {
        QSet<QRgb> seen;
        for (int i = 0; i <= static_cast<int>(theme::Tone::Fuchsia); ++i)
            seen.insert(theme::toneColours(static_cast<theme::Tone>(i)).foreground.rgba());
        // A set keeps equal colours once, so two tones sharing a foreground would leave fewer than
        // 9. The loop ends at Fuchsia, so a tone added after it needs a new end and count.
        QCOMPARE(seen.size(), 9);
    }

    void iconsTheScreensUse_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name :
             {"menu",        "close",        "bell",          "bell-ringing", "user",
              "wallet",      "list",         "home",          "dashboard",    "plus",
              "minus",       "upload",       "download",      "file",         "file-text",
              "search",      "chevron-left", "chevron-right", "chevron-up",   "chevron-down",
              "arrow-left",  "arrow-right",  "check",         "check-circle", "warning",
              "info",        "error",        "eye",           "eye-off",      "refresh",
              "logout",      "settings",     "car",           "bike",         "truck",
              "tractor",     "boat",         "excavator",     "bus",          "chat",
              "send",        "clock",        "calendar",      "euro",         "coin",
              "credit-card", "trash",        "external-link", "globe",        "server",
              "paperclip",   "key",          "chip",          "gauge",        "inbox",
              "lock",        "mail",         "briefcase",     "activity"})
            QTest::newRow(name) << QString::fromUtf8(name);
    }

    void iconsTheScreensUse()
    {
        QFETCH(QString, name);
        QVERIFY(ui::Icon::exists(name));
        const QColor tint = theme::colour(theme::kAccent);
        // ARGB32 keeps colour apart from alpha; in a premultiplied format a half covered pixel
        // would look darker than the tint.
        const QImage image =
            ui::Icon::pixmap(name, 24, tint).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(image.size(), QSize(24, 24));
        // Some strokes, not a filled square, in the tint (the most covered pixels, where
        // antialiasing leaves the colour exact to a unit or so).
        int covered = 0;
        int strongestAlpha = 0;
        QRgb strongest = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb px = image.pixel(x, y);
                covered += qAlpha(px) > 0 ? 1 : 0;
                if (qAlpha(px) > strongestAlpha) {
                    strongestAlpha = qAlpha(px);
                    strongest = px;
                }
            }
        }
        // Of 576 pixels, more than 20 and fewer than 432 must be touched: an empty picture fails
        // the first bound and a filled square the second.
        QVERIFY2(covered > 20, qPrintable(u"%1 pixels drawn"_s.arg(covered)));
        QVERIFY(covered < 24 * 24 * 3 / 4);
        // A faint drawing would pass the count, so at least one pixel has to reach alpha 200; its
        // colour may differ from the tint by 2 per channel.
        QVERIFY(strongestAlpha >= 200);
        QVERIFY(qAbs(qRed(strongest) - tint.red()) <= 2);
        QVERIFY(qAbs(qGreen(strongest) - tint.green()) <= 2);
        QVERIFY(qAbs(qBlue(strongest) - tint.blue()) <= 2);
    }

    void everyIconFileIsSmallStrokeArtOnTheGrid()
    {
        const QDir folder(ui::Icon::folder());
        const QStringList files = folder.entryList({u"*.svg"_s}, QDir::Files);
        // Without this, a wrong folder would give an empty list and the loop would pass with
        // nothing checked.
        QVERIFY(!files.isEmpty());
        for (const QString &file : files) {
            if (file == u"app.svg"_s)
                continue; // the program's own icon, drawn in colour on its own grid
            QSvgRenderer svg(folder.filePath(file));
            QVERIFY2(svg.isValid(), qPrintable(file));
            // The icons have to share one 24 by 24 grid starting at 0,0, so that they come out at
            // the same scale when drawn to one size.
            QCOMPARE(svg.viewBox(), QRect(0, 0, 24, 24));
            QVERIFY2(QFileInfo(folder.filePath(file)).size() < 1500, qPrintable(file));
        }
    }

    void iconAsQIconFollowsTheWidgetState()
    {
        const QIcon icon = ui::Icon::icon(u"bell"_s, theme::colour(theme::kAccent));
        QVERIFY(!icon.isNull());
        const auto strongest = [](const QImage &image) {
            QRgb best = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qAlpha(image.pixel(x, y)) > qAlpha(best))
                        best = image.pixel(x, y);
            // Alpha is dropped, since even the strongest pixel may not be fully opaque, while
            // rgb() gives alpha 255.
            return qRgb(qRed(best), qGreen(best), qBlue(best));
        };
        const QImage normal =
            icon.pixmap(32, QIcon::Normal).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage disabled =
            icon.pixmap(32, QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(normal.size(), QSize(32, 32));
        QCOMPARE(strongest(normal), theme::colour(theme::kAccent).rgb());
        // The disabled state does not use the colour passed to icon() but the theme's subtle text
        // colour.
        QCOMPARE(strongest(disabled), theme::colour(theme::kTextSubtle).rgb());
    }

    // The application icon keeps its own colours at every size the window system asks for.
    void applicationArtwork_data()
    {
        QTest::addColumn<int>("side");
        QTest::newRow("16") << 16;
        QTest::newRow("64") << 64;
        QTest::newRow("128") << 128;
    }
    void applicationArtwork()
    {
        QFETCH(int, side);
        const QIcon icon = ui::Icon::artwork(u"app"_s);
        QVERIFY(!icon.isNull());
        const QImage image = icon.pixmap(side).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(image.size(), QSize(side, side));
        // Rounded corners stay clear; the tile is its dark colour, the centre its accent.
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        // The sample lies just under the top edge, in the middle: y is 2 at side 16, 5 at 64 and 9
        // at 128, so it moves with the size of the picture.
        QCOMPARE(image.pixel(side / 2, side / 16 + 1), qRgb(0x07, 0x0B, 0x12));
        const QRgb centre = image.pixel(side / 2, side / 2);
        QCOMPARE(qAlpha(centre), 255);
        QVERIFY2(qBlue(centre) > 200 && qRed(centre) < 60, qPrintable(QColor(centre).name()));
    }

    // An unknown name gives null objects that callers can test with isNull(), not a substitute
    // picture.
    void unknownIconIsNull()
    {
        QVERIFY(ui::Icon::artwork(u"no-such-icon"_s).isNull());
        QVERIFY(!ui::Icon::exists(u"no-such-icon"_s));
        QVERIFY(ui::Icon::icon(u"no-such-icon"_s, Qt::white).isNull());
        QVERIFY(ui::Icon::pixmap(u"no-such-icon"_s, 16, Qt::white).isNull());
    }
};

QTEST_MAIN(ThemeTest)
#include "tst_shell_theme.moc"
