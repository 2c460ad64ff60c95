/*
 * Turns named SVG files into tinted or original-colour pixmaps and icons. An Icon call reaches
 * render or renderArtwork, directly or through an icon engine when something is painted; these
 * build a cache key and hand over to rasterise, which tries QPixmapCache before it asks renderer
 * for the parsed document. The folder, the parsed documents and a generation number share one
 * static store without locking, which is why use is limited to the main thread.
 */
#include "shell/ui/icon.h"

#include "shell/ui/theme.h"

#include <QtCore/QHash>
#include <QtGui/QIconEngine>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPixmapCache>
#include <QtSvg/QSvgRenderer>

#include <memory>

using namespace Qt::StringLiterals;

namespace orv::ui {

namespace {

struct IconStore {
    QString folder = Icon::kResourceFolder.toString();
    // Parsed documents by name; a name that failed to load maps to null.
    QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
    // Part of each pixmap key; raising it puts renderings from an earlier folder out of reach.
    quint64 generation = 0;
};

IconStore &store()
{
    // Built on first use, so it does not depend on the order in which other statics are
    // initialised.
    static IconStore instance;
    return instance;
}

// The store owns the result, which is valid until setFolder clears the map, so callers must not
// keep it. Null means the file is missing or is not valid SVG.
QSvgRenderer *renderer(const QString &name)
{
    IconStore &s = store();
    const auto found = s.renderers.constFind(name);
    // Compares with the end and not with null: a stored null is a known failure, and returning it
    // saves reading the file again on each paint.
    if (found != s.renderers.constEnd())
        return found->get();
    auto loaded = std::make_shared<QSvgRenderer>(s.folder + u'/' + name + u".svg"_s);
    if (!loaded->isValid())
        loaded.reset();
    s.renderers.insert(name, loaded);
    return loaded.get();
}

// The artwork `name` rasterised at `size` (logical pixels) and `dpr`, recoloured to `tint` when
// given, kept in the pixmap cache under `key`.
QPixmap rasterise(const QString &key, const QString &name, const QSize &size, qreal dpr,
                  const QColor *tint)
{
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;

    QSvgRenderer *svg = renderer(name);
    // The failure is not put in the pixmap cache; the null kept by renderer already makes the next
    // try cheap.
    if (!svg)
        return {};
    // Logical size to physical pixels: 20 at a dpr of 1.25 gives 25.
    QImage image(qRound(size.width() * dpr), qRound(size.height() * dpr),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is moved from below; it must not still
        // be painting on it then.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg->render(&painter, QRectF(QPointF(0, 0), QSizeF(image.size())));
        if (tint) {
            // Keep the artwork's coverage, replace its colour.
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            // SourceIn scales the tint by the alpha already there: a half-covered edge pixel gets
            // half the tint, and an empty one stays empty.
            painter.fillRect(image.rect(), *tint);
        }
    }
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
    // Set before the insert, so that cached copies carry the ratio too and 25 pixels at 1.25 draw
    // as 20 units.
    pixmap.setDevicePixelRatio(dpr);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QPixmap render(const QString &name, int size, const QColor &colour, qreal dpr)
{
    if (size <= 0)
        return {};
    // Whatever changes the pixels has to be in the key, or one rendering would be returned for
    // another. White "bell" at 18 and a dpr of 2 gives "orv-icon:bell:18:ffffffff:2:0" before any
    // folder change; the colour includes its alpha.
    const QString key = u"orv-icon:%1:%2:%3:%4:%5"_s.arg(name)
                            .arg(size)
                            .arg(QString::number(colour.rgba(), 16))
                            .arg(dpr)
                            .arg(store().generation);
    return rasterise(key, name, QSize(size, size), dpr, &colour);
}

QPixmap renderArtwork(const QString &name, const QSize &size, qreal dpr)
{
    // True when either side is zero or negative, so no empty image reaches the painter.
    if (size.isEmpty())
        return {};
    // Its own prefix keeps untinted renderings apart from tinted ones of the same name.
    const QString key = u"orv-artwork:%1:%2x%3:%4:%5"_s.arg(name)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(dpr)
                            .arg(store().generation);
    return rasterise(key, name, size, dpr, nullptr);
}

// Renders at the exact size each paint asks for, so icons stay crisp at every size and scale.
class TintedIconEngine final : public QIconEngine {
public:
    TintedIconEngine(QString name, QColor colour)
        : m_name(std::move(name))
        , m_colour(colour)
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const int side = qMin(rect.width(), rect.height());
        const QPixmap pm = render(m_name, side, colourFor(mode), dpr);
        // Centres the square icon: a rectangle of 30 by 20 gives a side of 20, moved 5 to the
        // right.
        const QRect target(rect.x() + (rect.width() - side) / 2,
                           rect.y() + (rect.height() - side) / 2, side, side);
        painter->drawPixmap(target, pm);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        // The size counts as logical pixels here: rasterise multiplies it by the scale.
        return render(m_name, qMin(size.width(), size.height()), colourFor(mode), scale);
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int side = qMin(size.width(), size.height());
        return {side, side};
    }

    // QIcon calls this when a shared icon is about to be modified, and owns the copy.
    QIconEngine *clone() const override { return new TintedIconEngine(m_name, m_colour); }
    QString key() const override { return u"orv-tinted"_s; }
    QString iconName() override { return m_name; }

private:
    [[nodiscard]] QColor colourFor(QIcon::Mode mode) const
    {
        // Normal, active and selected share the given colour. The disabled one is looked up at
        // each call and not stored in the engine.
        return mode == QIcon::Disabled ? theme::colour(theme::kTextSubtle) : m_colour;
    }

    QString m_name;
    QColor m_colour;
};

// The artwork in its own colours, the same in every mode and state. Drawing it here rather than
// through QIcon's SVG icon engine keeps that plugin from being loaded for the window icon.
class ArtworkIconEngine final : public QIconEngine {
public:
    explicit ArtworkIconEngine(QString name)
        : m_name(std::move(name))
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        // Fills the whole rectangle, whereas the tinted engine keeps to a centred square.
        painter->drawPixmap(rect, renderArtwork(m_name, rect.size(), dpr));
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode, QIcon::State, qreal scale) override
    {
        return renderArtwork(m_name, size, scale);
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }

    QIconEngine *clone() const override { return new ArtworkIconEngine(m_name); }
    QString key() const override { return u"orv-artwork"_s; }
    QString iconName() override { return m_name; }

private:
    QString m_name;
};

} // namespace

void Icon::setFolder(const QString &folder)
{
    IconStore &s = store();
    s.folder = folder;
    s.renderers.clear();
    // Without this step a "bell" already cached from the old folder would still be found under the
    // same key.
    ++s.generation;
}

QString Icon::folder()
{
    return store().folder;
}

bool Icon::exists(const QString &name)
{
    return renderer(name) != nullptr;
}

QIcon Icon::icon(const QString &name, const QColor &colour)
{
    // Checked up front so that callers can test isNull(); an icon built on an engine with no file
    // would not be null, yet would paint nothing.
    if (!exists(name))
        return {};
    // QIcon takes ownership of the engine.
    return QIcon(new TintedIconEngine(name, colour));
}

QIcon Icon::artwork(const QString &name)
{
    if (!exists(name))
        return {};
    return QIcon(new ArtworkIconEngine(name));
}

QPixmap Icon::pixmap(const QString &name, int size, const QColor &colour, qreal devicePixelRatio)
{
    return render(name, size, colour, devicePixelRatio);
}

} // namespace orv::ui
