/*
 * Lays out and paints the decorative panel beside the account forms. The constructor builds the
 * column once, with one row per entry of kPoints, and leaves the labels empty; a LiveTexts binding
 * then has retranslate() fill them. Rows and texts are matched by index, so m_points must keep the
 * order of kPoints. The background is drawn by hand in paintEvent(), layer upon layer, while the
 * child widgets paint themselves on top of it.
 */
#include "shell/signin/heropanel.h"

#include "core/i18n/i18nprovider.h"
#include "shell/ui/icon.h"
#include "shell/ui/livetexts.h"
#include "shell/ui/logo.h"
#include "shell/ui/theme.h"
#include "shell/ui/wraplabel.h"

#include <QtCore/QDate>
#include <QtGui/QPainter>
#include <QtGui/QRadialGradient>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

#include <array>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

constexpr int kMargin = 56;
constexpr int kPointIconTile = 36;
constexpr int kPointIconPx = 18;
constexpr int kGridStep = 40;

// A catalogue key and an icon name. Both are views, so they must refer to text that lives as long
// as the program, as the string literals below do.
struct Point {
    QStringView key;
    QStringView icon;
};
constexpr std::array<Point, 3> kPoints{{
    {u"auth.heroPoint1", u"chip"},
    {u"auth.heroPoint2", u"euro"},
    {u"auth.heroPoint3", u"check-circle"},
}};

// Wrapped plain text that remembers its height per width: layouts ask it many times a pass.
QLabel *textLabel(QWidget *parent, theme::TextStyle style)
{
    auto *label = new ui::WrapLabel(parent);
    theme::applyTextStyle(label, style);
    return label;
}

// The icon of a point on a small tile tinted with the accent colour.
class PointIcon final : public QWidget {
public:
    PointIcon(const QString &icon, QWidget *parent)
        : QWidget(parent)
        , m_icon(icon)
    {
        setFixedSize(kPointIconTile, kPointIconTile);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Inset by half a pixel so that the one-pixel outline, centred on the path, covers whole
        // pixels: on the 36 pixel tile it runs from 0.5 to 35.5.
        const QRectF tile = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(theme::withAlpha(theme::kAccent, 60), 1));
        painter.setBrush(theme::withAlpha(theme::kAccent, 22));
        painter.drawRoundedRect(tile, theme::kRadiusMedium + 2, theme::kRadiusMedium + 2);
        // Centres the icon: (36 - 18) / 2 = 9 pixels from the left and the top. Dividing by 2.0
        // keeps the half pixel should the difference become odd.
        const qreal at = (kPointIconTile - kPointIconPx) / 2.0;
        // The pixmap is requested for the screen's pixel ratio, so the icon stays sharp on
        // high-density displays.
        painter.drawPixmap(QPointF(at, at),
                           ui::Icon::pixmap(m_icon, kPointIconPx, theme::colour(theme::kAccent),
                                            devicePixelRatioF()));
    }

private:
    QString m_icon;
};

// A short gradient stroke above the title.
class AccentBar final : public QWidget {
public:
    explicit AccentBar(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(56, 4);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::primaryGradient(0, width()));
        painter.drawRoundedRect(QRectF(rect()), 2, 2);
    }
};

} // namespace

HeroPanel::HeroPanel(I18nProvider &i18n, QWidget *parent)
    : QWidget(parent)
    , m_i18n(i18n)
    , m_title(textLabel(this, theme::TextStyle::Display))
    , m_text(textLabel(this, theme::TextStyle::Secondary))
    , m_bottom(textLabel(this, theme::TextStyle::Caption))
{
    setObjectName(u"hero"_s);
    // Tells Qt not to clear the background first, so paintEvent() has to cover the whole widget
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kMargin, kMargin - 8, kMargin, kMargin - 16);
    column->setSpacing(0);

    auto *brand = new QHBoxLayout;
    brand->setSpacing(theme::kSpace3);
    brand->addWidget(new ui::LogoMark(36, this));
    brand->addWidget(new ui::Wordmark(18, this));
    brand->addStretch(1);
    column->addLayout(brand);
    // Shares the spare height with the stretch of 3 below the points: of 500 free pixels, 200 go
    // above the title block and 300 below it.
    column->addStretch(2);

    column->addWidget(new AccentBar(this));
    column->addSpacing(theme::kSpace5);
    m_title->setObjectName(u"hero-title"_s);
    m_title->setFont(theme::font(theme::kFontDisplay + 8, QFont::Bold));
    column->addWidget(m_title);
    column->addSpacing(theme::kSpace4);
    m_text->setFont(theme::font(theme::kFontLead));
    column->addWidget(m_text);
    column->addSpacing(theme::kSpace8 + theme::kSpace2);

    for (const Point &point : kPoints) {
        auto *row = new QHBoxLayout;
        row->setSpacing(theme::kSpace4);
        row->addWidget(new PointIcon(point.icon.toString(), this), 0, Qt::AlignTop);
        auto *label = textLabel(this, theme::TextStyle::Body);
        // A one-line text is centred against the icon tile. A longer one grows downwards while the
        // icon stays at the top.
        label->setMinimumHeight(kPointIconTile);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setFont(theme::font(theme::kFontBody + 1, QFont::Medium));
        row->addWidget(label, 1);
        m_points.append(label);
        column->addLayout(row);
        column->addSpacing(theme::kSpace4);
    }
    column->addStretch(3);

    m_bottom->setObjectName(u"hero-bottom"_s);
    column->addWidget(m_bottom);

    // Drawn now and again in every new language.
    (new ui::LiveTexts(m_i18n, this))->bind(this, u"texts"_s, [this] { retranslate(); });
}

void HeroPanel::retranslate()
{
    m_title->setText(m_i18n.t(u"auth.heroTitle"_s));
    m_text->setText(m_i18n.t(u"auth.heroText"_s));
    // The index links each label to the entry of kPoints that it was built from.
    for (qsizetype i = 0; i < m_points.size(); ++i)
        m_points.at(i)->setText(m_i18n.t(kPoints.at(std::size_t(i)).key.toString()));
    // arg() is applied to the literal before the tagline is appended, so a percent sign in the
    // translation is never taken for a placeholder. The year is read anew each time the texts are
    // drawn.
    m_bottom->setText(u"© %1 Orvanta Global · "_s.arg(QDate::currentDate().year())
                      + m_i18n.t(u"app.tagline"_s));
}

void HeroPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect());
    // Must come first: it covers the full area, and the translucent layers that follow blend onto
    // it.
    painter.fillRect(area, theme::colour(theme::kThemeColour));

    // A faint grid gives the panel depth without competing with the text.
    painter.setPen(QPen(theme::withAlpha(theme::kTextPrimary, 7), 1));
    // Starts one step in and stops before the far edge: a width of 120 gives lines at 40.5 and
    // 80.5. The half pixel puts each line on the centre of a pixel column, so antialiasing does
    // not smear it over two.
    for (int x = kGridStep; x < width(); x += kGridStep)
        painter.drawLine(QPointF(x + 0.5, 0), QPointF(x + 0.5, height()));
    for (int y = kGridStep; y < height(); y += kGridStep)
        painter.drawLine(QPointF(0, y + 0.5), QPointF(width(), y + 0.5));

    // Two soft glows in the colours of the gradient: cyan up left, blue down right.
    const qreal reach = qMax(area.width(), area.height()) * 0.7;
    // On a panel of 600 by 1000 the centre lies at (90, 200) and the radius is 700, from the
    // longer side.
    QRadialGradient cyan(area.topLeft() + QPointF(area.width() * 0.15, area.height() * 0.2), reach);
    cyan.setColorAt(0, theme::withAlpha(theme::kGradientStart, 46));
    // The same colour at zero alpha, so the glow fades out without shifting in hue, and the area
    // beyond the radius stays untouched.
    cyan.setColorAt(1, theme::withAlpha(theme::kGradientStart, 0));
    painter.fillRect(area, cyan);
    // Measured back from the bottom right corner: on the same panel the centre is (540, 850).
    QRadialGradient blue(area.bottomRight() - QPointF(area.width() * 0.1, area.height() * 0.15),
                         reach);
    blue.setColorAt(0, theme::withAlpha(theme::kGradientEnd, 60));
    blue.setColorAt(1, theme::withAlpha(theme::kGradientEnd, 0));
    painter.fillRect(area, blue);

    // The edge towards the form: a hairline that fades from cyan to blue.
    QLinearGradient edge(0, 0, 0, area.height());
    edge.setColorAt(0, theme::withAlpha(theme::kGradientStart, 90));
    edge.setColorAt(0.5, theme::withAlpha(theme::kBorderStrong, 255));
    edge.setColorAt(1, theme::withAlpha(theme::kGradientEnd, 90));
    painter.fillRect(QRectF(area.right() - 0.5, 0, 1, area.height()), edge);
}

} // namespace orv
