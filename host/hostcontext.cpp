#include "host/hostcontext.h"

#include "host/appidentity.h"
#include "resources/resourcepaths.h"
#include "shell/ui/theme.h"

#include <QtCore/QStandardPaths>
#include <QtGui/QFontDatabase>
#include <QtGui/QIcon>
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

    if (QFontDatabase::addApplicationFont(QString::fromUtf8(resources::kInterFont)) < 0)
        return u"the embedded typeface could not be loaded"_s;

    QFont font(QString::fromUtf8(theme::kFontFamily));
    font.setPixelSize(14);
    font.setHintingPreference(QFont::PreferNoHinting);
    QApplication::setFont(font);

    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, theme::colour(theme::kBackground));
    palette.setColor(QPalette::WindowText, theme::colour(theme::kTextPrimary));
    palette.setColor(QPalette::Text, theme::colour(theme::kTextPrimary));
    QApplication::setPalette(palette);

    QApplication::setWindowIcon(QIcon(QString::fromUtf8(resources::kAppIcon)));
    return std::nullopt;
}

QString userDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

} // namespace orv
