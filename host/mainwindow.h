#pragma once

#include <QtCore/QSize>
#include <QtWidgets/QMainWindow>

namespace orv {

// The one window of the program (object name "main"). Closing it ends the program.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize kInitialSize{1360, 880};
    static constexpr QSize kMinimumSize{380, 600};

    explicit MainWindow(QWidget *parent = nullptr);

    // Sizes the window to its initial inner size, centred on its screen.
    void placeInitially();
    // A later start of the program asked for us: restore from minimized, show, take the focus.
    void bringToFront();

Q_SIGNALS:
    // The window's content was painted for the first time.
    void firstPainted();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_painted = false;
};

} // namespace orv
