#include "host/mainwindow.h"

#include "host/appidentity.h"
#include "shell/screens/splashscreen.h"
#include "shell/ui/theme.h"

#include <QtCore/QTimer>
#include <QtGui/QScreen>
#include <QtWidgets/QStyle>

using namespace Qt::StringLiterals;

namespace orv {

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(u"main"_s);
    setWindowTitle(QString::fromUtf8(identity::kProductName));
    setMinimumSize(kMinimumSize);

    // The background is part of the palette, so it is painted before any content exists.
    QPalette background = palette();
    background.setColor(QPalette::Window, theme::colour(theme::kBackground));
    setPalette(background);
    setAutoFillBackground(true);

    // The splash shows until the client's services have started and the shell takes over.
    setCentralWidget(new SplashScreen(this));

    placeInitially();
}

void MainWindow::placeInitially()
{
    resize(kInitialSize);
    if (const QScreen *target = screen()) {
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, kInitialSize,
                                        target->availableGeometry()));
    }
}

void MainWindow::bringToFront()
{
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void MainWindow::paintEvent(QPaintEvent *event)
{
    QMainWindow::paintEvent(event);
    if (!m_painted) {
        m_painted = true;
        // Report once the frame carrying this paint has been handed to the window system.
        QTimer::singleShot(0, this, &MainWindow::firstPainted);
    }
}

} // namespace orv
