#include "shell/ui/card.h"

#include "shell/ui/theme.h"

#include <QtGui/QPainter>
#include <QtGui/QImage>

#include <map>
#include <tuple>

namespace orv::ui {

Card::Card(QWidget *parent)
    : QFrame(parent)
    , m_radius(theme::kRadiusLarge)
{
}

void Card::setSurface(Surface surface)
{
    m_surface = surface;
    update();
}

void Card::setRadius(int radius)
{
    m_radius = radius;
    update();
}

void Card::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintPanel(painter, rect(), m_radius,
               theme::colour(m_surface == Surface::Raised ? theme::kBorderStrong : theme::kBorder),
               theme::colour(m_surface == Surface::Raised ? theme::kSurfaceRaised : theme::kSurface));
}

namespace {

void drawPanel(QPainter &painter, const QRectF &rect, int radius, const QColor &border,
               const QColor &fill)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.restore();
}

// The panel in miniature: its four corners, and one row and column of its straight edges.
QImage panelPatch(int radius, const QColor &border, const QColor &fill, int dpr)
{
    using Key = std::tuple<int, QRgb, QRgb, int>;
    static std::map<Key, QImage> patches;
    const Key key{radius, border.rgba(), fill.rgba(), dpr};
    if (const auto found = patches.find(key); found != patches.end())
        return found->second;
    const int side = 2 * (radius + 1) + 1;
    QImage patch(side * dpr, side * dpr, QImage::Format_ARGB32_Premultiplied);
    patch.setDevicePixelRatio(dpr);
    patch.fill(Qt::transparent);
    QPainter painter(&patch);
    drawPanel(painter, QRectF(0, 0, side, side), radius, border, fill);
    painter.end();
    if (patches.size() > 64)
        patches.clear();
    patches.emplace(key, patch);
    return patch;
}

// One straight edge: the patch's pixels across it (`across(k)`, outermost first, in device
// pixels) repeated along it, a plain fill per run of equal pixels.
template<typename Across, typename Band>
void paintEdge(QPainter &painter, int pixels, int dpr, Across across, Band band)
{
    for (int start = 0; start < pixels;) {
        const QRgb pixel = across(start);
        int end = start + 1;
        while (end < pixels && across(end) == pixel)
            ++end;
        if (qAlpha(pixel) != 0)
            painter.fillRect(band(qreal(start) / dpr, qreal(end - start) / dpr),
                             QColor::fromRgba(qUnpremultiply(pixel)));
        start = end;
    }
}

} // namespace

void paintPanel(QPainter &painter, const QRect &rect, int radius, const QColor &border,
                const QColor &fill)
{
    // An antialiased rounded rectangle costs in proportion to its area, and cards can fill most
    // of a window: the corners come from a small patch drawn the same way, the edges and the
    // inside are plain fills of its colours. Only at whole device pixel ratios, where the
    // patch's pixels line up with the device's.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const int corner = radius + 1;
    const int dpr = qRound(ratio);
    if (radius < 0 || dpr < 1 || !qFuzzyCompare(ratio, qreal(dpr))
        || rect.width() < 2 * corner + 1 || rect.height() < 2 * corner + 1
        || painter.worldTransform().type() > QTransform::TxTranslate) {
        drawPanel(painter, rect, radius, border, fill);
        return;
    }
    const QImage patch = panelPatch(radius, border, fill, dpr);
    const int side = 2 * corner + 1;
    const int far = side - corner;
    const int x0 = rect.left();
    const int y0 = rect.top();
    const int x1 = rect.left() + rect.width() - corner;
    const int y1 = rect.top() + rect.height() - corner;
    const int middleWidth = rect.width() - 2 * corner;
    const int middleHeight = rect.height() - 2 * corner;
    // Source rectangles are in the patch's device pixels.
    const auto source = [dpr](int x, int y, int w, int h) {
        return QRect(x * dpr, y * dpr, w * dpr, h * dpr);
    };
    painter.drawImage(QRect(x0, y0, corner, corner), patch, source(0, 0, corner, corner));
    painter.drawImage(QRect(x1, y0, corner, corner), patch, source(far, 0, corner, corner));
    painter.drawImage(QRect(x0, y1, corner, corner), patch, source(0, far, corner, corner));
    painter.drawImage(QRect(x1, y1, corner, corner), patch, source(far, far, corner, corner));

    const int band = corner * dpr;
    const int middle = corner * dpr;
    const int farPixel = far * dpr;
    paintEdge(
        painter, band, dpr, [&](int k) { return patch.pixel(middle, k); },
        [&](qreal at, qreal size) { return QRectF(x0 + corner, y0 + at, middleWidth, size); });
    paintEdge(
        painter, band, dpr, [&](int k) { return patch.pixel(middle, farPixel + band - 1 - k); },
        [&](qreal at, qreal size) {
            return QRectF(x0 + corner, y1 + corner - at - size, middleWidth, size);
        });
    paintEdge(
        painter, band, dpr, [&](int k) { return patch.pixel(k, middle); },
        [&](qreal at, qreal size) { return QRectF(x0 + at, y0 + corner, size, middleHeight); });
    paintEdge(
        painter, band, dpr, [&](int k) { return patch.pixel(farPixel + band - 1 - k, middle); },
        [&](qreal at, qreal size) {
            return QRectF(x1 + corner - at - size, y0 + corner, size, middleHeight);
        });
    painter.fillRect(QRect(x0 + corner, y0 + corner, middleWidth, middleHeight), fill);
}

} // namespace orv::ui
