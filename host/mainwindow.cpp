#include "host/mainwindow.h"

#include "host/appidentity.h"
#include "shell/ui/theme.h"

#include <QtCore/QTimer>
#include <QtGui/QScreen>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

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

    // Placeholder content until the application's screens are mounted here.
    auto *content = new QWidget(this);
    content->setObjectName(u"content"_s);
    auto *layout = new QVBoxLayout(content);
    auto *wordmark = new QLabel(content);
    wordmark->setObjectName(u"wordmark"_s);
    wordmark->setTextFormat(Qt::PlainText);
    wordmark->setText(u"ORVANTA GLOBAL"_s);
    wordmark->setAlignment(Qt::AlignCenter);
    QFont wordmarkFont = wordmark->font();
    wordmarkFont.setPixelSize(28);
    wordmarkFont.setWeight(QFont::DemiBold);
    wordmarkFont.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    wordmark->setFont(wordmarkFont);
    QPalette wordmarkPalette = wordmark->palette();
    wordmarkPalette.setColor(QPalette::WindowText, theme::colour(theme::kTextMuted));
    wordmark->setPalette(wordmarkPalette);
    layout->addWidget(wordmark);
    setCentralWidget(content);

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
