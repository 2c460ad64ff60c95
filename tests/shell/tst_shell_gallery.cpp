/*
 * Renders the shared widgets in real windows, saves the pictures as PNG files below the working
 * directory and checks a few facts about them. The gallery and dialog tests take a ready-made
 * scene from a builder function and pass it to shoot(), which shows, grabs and saves it and hands
 * the same frame back for pixel checks. The focus test builds its own row of controls, walks it
 * with the Tab key and joins its grabs into one picture. Each test owns its widgets.
 */
#include "shell/ui/button.h"
#include "shell/ui/checkbox.h"
#include "shell/ui/iconbutton.h"
#include "shell/ui/modal.h"
#include "shell/ui/segmentedcontrol.h"
#include "shell/ui/tabs.h"
#include "shell/ui/theme.h"
#include "shell/ui/toggle.h"
#include "tests/shell/gallery.h"
#include "tests/shell/uitest.h"

#include <QtCore/QDir>
#include <QtGui/QAccessible>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>

#include <memory>

using namespace Qt::StringLiterals;
using namespace orv;

// Pictures of every shared element for a person to look at; kept under the build folder in
// screenshots/. The checks only make sure a picture was really drawn.
class GalleryTest : public QObject {
    Q_OBJECT

private:
    // Hands back the frame it saved, so the callers' pixel checks are about the picture on disk.
    // Failures end the program through qFatal, because QVERIFY returns without a value and cannot
    // be used in a function that returns an image.
    static QImage shoot(QWidget *widget, QSize size, const QString &file)
    {
        widget->resize(size);
        widget->show();
        if (!QTest::qWaitForWindowExposed(widget))
            qFatal("the gallery was not shown");
        // Exposure only says that the window is on screen; events still queued, such as layout
        // requests, are handled here before the grab.
        QCoreApplication::processEvents();
        const QImage frame = widget->grab().toImage();
        // QImage::save does not create folders. mkpath also succeeds when the folder is already
        // there.
        QDir().mkpath(u"screenshots"_s);
        if (!frame.save(u"screenshots/"_s + file))
            qFatal("the screenshot could not be written");
        return frame;
    }

private Q_SLOTS:
    void initTestCase() { test::prepareUi(); }

    void gallery_data()
    {
        QTest::addColumn<bool>("narrow");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("file");
        QTest::newRow("wide") << false << 1280 << u"ui-gallery-wide.png"_s;
        QTest::newRow("narrow") << true << 420 << u"ui-gallery-narrow.png"_s;
    }

    void gallery()
    {
        QFETCH(bool, narrow);
        QFETCH(int, width);
        QFETCH(QString, file);
        // The page has no parent, so the pointer frees it with its children, even when a failed
        // check returns early.
        const std::unique_ptr<QWidget> page(test::buildGallery(narrow));
        page->setFixedWidth(width);
        // heightForWidth gives -1 when a widget's height does not depend on its width; the height
        // of the size hint is used then.
        const int height = page->heightForWidth(width) > 0 ? page->heightForWidth(width)
                                                           : page->sizeHint().height();
        const QImage frame = shoot(page.get(), QSize(width, height), file);
        // A grab is measured in device pixels, so this also needs a device pixel ratio of 1.
        QCOMPARE(frame.width(), width);
        QCOMPARE(frame.pixel(2, 2), theme::kBackground);
        // Near the opposite corner: at width 420 the column is 417, two in from the last one, 419.
        QCOMPARE(frame.pixel(width - 3, frame.height() - 3), theme::kBackground);
        // Every control the keyboard reaches tells a screen reader what it is.
        for (QWidget *child : page->findChildren<QWidget *>()) {
            // Testing the TabFocus bit also accepts StrongFocus and WheelFocus, which contain it.
            if (!child->isVisible() || !(child->focusPolicy() & Qt::TabFocus))
                continue;
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(child);
            QVERIFY2(iface && !iface->text(QAccessible::Name).isEmpty(),
                     child->metaObject()->className());
        }
        // Everything fits the width without being squeezed below its minimum.
        QVERIFY2(page->minimumSizeHint().width() <= width,
                 qPrintable(QString::number(page->minimumSizeHint().width())));
    }

    void keyboardFocusIsVisibleOnEveryElement()
    {
        QWidget row;
        row.setAutoFillBackground(true);
        auto *layout = new QHBoxLayout(&row);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->setSpacing(12);
        auto *tabs = new ui::Tabs;
        tabs->addTab(u"Details"_s);
        tabs->addTab(u"Chat"_s);
        auto *segments = new ui::SegmentedControl;
        segments->addSegment(u"Car"_s);
        segments->addSegment(u"Bike"_s);
        auto *check = new ui::CheckBox(u"Keep"_s);
        auto *combo = new QComboBox;
        combo->addItem(u"Car"_s);
        // The order matters: widgets join the window's Tab chain as addWidget gives them their
        // parent, so step i of the loop below expects controls.at(i).
        const QList<QWidget *> controls{
            new ui::Button(u"Primary"_s),
            new ui::Button(u"Secondary"_s, ui::Button::Variant::Secondary),
            new ui::IconButton(u"bell"_s, u"Notifications"_s),
            tabs,
            segments,
            new ui::Toggle(u"Sound"_s),
            check,
            new QLineEdit(u"text"_s),
            combo};
        for (QWidget *control : controls)
            layout->addWidget(control);
        row.show();
        row.activateWindow();
        // Only an active window has a focus widget to send keys to.
        QVERIFY(QTest::qWaitForWindowActive(&row));

        // Tab through everything, starting after the last control; each focused state must look
        // different from the unfocused one.
        controls.last()->setFocus();
        QList<QPair<QWidget *, QImage>> focused;
        QList<QImage> sheet;
        for (int i = 0; i < controls.size(); ++i) {
            QWidget *from = QApplication::focusWidget();
            QTest::keyClick(from, Qt::Key_Tab);
            QWidget *now = QApplication::focusWidget();
            QVERIFY(now && now != from);
            // In a control made of several widgets the focus may land on a child, so an ancestor
            // match counts too.
            QVERIFY2(controls.at(i) == now || controls.at(i)->isAncestorOf(now),
                     qPrintable(u"step %1 reached a %2"_s.arg(i).arg(
                         QString::fromUtf8(now->metaObject()->className()))));
            focused.append({now, now->grab().toImage()});
            sheet.append(row.grab().toImage());
        }
        // Moves the focus off the last control, so that it too can be grabbed without focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        for (const auto &[widget, image] : focused) {
            if (widget->hasFocus())
                continue; // the chain wrapped around to it
            QVERIFY2(widget->grab().toImage() != image, widget->metaObject()->className());
        }

        // For a person: the row once per focused element.
        QImage picture(sheet.first().width(), sheet.first().height() * int(sheet.size()),
                       QImage::Format_ARGB32);
        // The frames are stacked from top to bottom, frame i starting at i times the height of one
        // row.
        QPainter painter(&picture);
        for (int i = 0; i < sheet.size(); ++i)
            painter.drawImage(0, i * sheet.first().height(), sheet.at(i));
        // The painter has to let go of the image before it is saved.
        painter.end();
        QDir().mkpath(u"screenshots"_s);
        QVERIFY(picture.save(u"screenshots/ui-focus.png"_s));
    }

    void dialog()
    {
        const std::unique_ptr<QWidget> page(test::buildDialogScene());
        page->resize(1100, 720);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        auto *modal = page->findChild<ui::Modal *>();
        // Polls while events run, since the dialog need not be open as soon as the page is
        // exposed. It must be open before the picture is taken.
        QTRY_VERIFY(modal->isOpen());
        const QImage frame = shoot(page.get(), QSize(1100, 720), u"ui-dialog.png"_s);
        // The backdrop dims the page: its corner is darker than the page background.
        QVERIFY(qGray(frame.pixel(2, 2)) < qGray(theme::kBackground));
    }
};

// Creates the QApplication that widgets need. The moc file is included below because the Q_OBJECT
// class is defined in a source file.
QTEST_MAIN(GalleryTest)
#include "tst_shell_gallery.moc"
