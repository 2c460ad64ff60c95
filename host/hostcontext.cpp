/*
 * Gives the application its names, its look from embedded resources and the path of its data
 * folder. buildHostContext works on qApp, so the QApplication must exist by then.
 */
#include "host/hostcontext.h"

#include "host/appidentity.h"
#include "resources/resourcepaths.h"
#include "shell/ui/icon.h"
#include "shell/ui/theme.h"

#include <QtCore/QStandardPaths>
#include <QtGui/QFontDatabase>
#include <QtGui/QPalette>
#include <QtWidgets/QApplication>

using namespace Qt::StringLiterals;

namespace orv {

void applyIdentity()
{
    QCoreApplication::setApplicationName(QString::fromUtf8(identity::kProductName));
    QCoreApplication::setOrganizationName(QString::fromUtf8(identity::kCompany));
    QCoreApplication::setApplicationVersion(QString::fromUtf8(identity::kVersion));
}

std::optional<QString> buildHostContext()
{
    resources::initialise();

    // A negative id means the font was not registered; returning here leaves theme and icon unset.
    if (QFontDatabase::addApplicationFont(QString::fromUtf8(resources::kInterFont)) < 0)
        return u"the embedded typeface could not be loaded"_s;

    // Colours, type and the drawing of the stock controls all come from the one theme.
    theme::apply(*qApp);

    QApplication::setWindowIcon(ui::Icon::artwork(QString::fromUtf8(resources::kAppIconName)));
    return std::nullopt;
}

QString userDataFolder()
{
    // The path is built from the organisation and application names, so applyIdentity has to run
    // first.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

} // namespace orv
