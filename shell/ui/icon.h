#pragma once

#include <QtCore/QString>
#include <QtCore/QStringView>
#include <QtGui/QColor>
#include <QtGui/QIcon>
#include <QtGui/QPixmap>

namespace orv::ui {

// Our stroke icons: one SVG per name ("bell", "chevron-down", ...), drawn on a 24×24 grid with a
// single stroke colour. Qt SVG has no currentColor, so the artwork is drawn as a shape and then
// filled with the colour asked for: any icon comes out in any theme colour.
//
// The files are read from `folder()` + "/" + name + ".svg" (the program's resources unless
// `setFolder` chose another one, as tests do). Main thread only; renderings are cached.
class Icon final {
public:
    static constexpr QStringView kResourceFolder = u":/icons";

    Icon() = delete;

    // Where later look-ups read the files; clears the cache.
    static void setFolder(const QString &folder);
    [[nodiscard]] static QString folder();

    // Whether an icon of that name exists.
    [[nodiscard]] static bool exists(const QString &name);

    // The icon drawn in `colour` at whatever size the widget asks for; the disabled mode is drawn
    // in the subtle text colour. A null icon when there is no such file.
    [[nodiscard]] static QIcon icon(const QString &name, const QColor &colour);
    // A picture drawn in its own colours (the application icon, "app") at whatever size is asked
    // for, the same in every mode. A null icon when there is no such file.
    [[nodiscard]] static QIcon artwork(const QString &name);
    // One rendering, `size` device-independent pixels square. A null pixmap when there is no such
    // file.
    [[nodiscard]] static QPixmap pixmap(const QString &name, int size, const QColor &colour,
                                        qreal devicePixelRatio = 1.0);
};

} // namespace orv::ui
