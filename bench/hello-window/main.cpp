// The reference for start-up figures: the smallest Qt Widgets program that opens a window,
// built with the same compiler and flags as the client. Ends after its first paint when
// ORVANTA_EXIT_AFTER_FIRST_PAINT is set, like the client does.
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace {

class Window final : public QWidget {
public:
    bool painted = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!painted && qEnvironmentVariableIsSet("ORVANTA_EXIT_AFTER_FIRST_PAINT")) {
            painted = true;
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Window window;
    window.resize(1360, 880);
    window.show();
    return app.exec();
}
