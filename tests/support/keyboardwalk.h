#pragma once

// Walking a screen with the keyboard alone, as a workshop without a mouse does: every control
// must be reachable with Tab, in both directions, and no control may swallow Tab.

#include <QtCore/QCoreApplication>
#include <QtCore/QRect>
#include <QtCore/QStringList>
#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace orvtest {

// A widget by its path of object names (class names where unnamed), for failure messages.
inline QString describeWidget(const QWidget *widget)
{
    if (!widget)
        return QStringLiteral("(nothing)");
    QString path;
    for (const QWidget *w = widget; w; w = w->parentWidget())
        path.prepend(u'/'
                     + (w->objectName().isEmpty() ? QString::fromUtf8(w->metaObject()->className())
                                                  : w->objectName()));
    return path;
}

inline QString spokenText(QWidget *widget, QAccessible::Text text)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    return iface ? iface->text(text) : QString();
}

// The controls under `root` a keyboard user must be able to reach: shown, enabled, taking focus
// by Tab, and not standing in for another widget.
inline QList<QWidget *> tabStops(QWidget *root)
{
    QList<QWidget *> stops;
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        if (widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus)
            && !widget->focusProxy() && widget->window() == root->window())
            stops.append(widget);
    }
    return stops;
}

// The visible, enabled Tab stops under `root` that assistive tools cannot name.
inline QStringList unnamedControls(QWidget *root)
{
    QStringList unnamed;
    for (QWidget *widget : tabStops(root)) {
        if (spokenText(widget, QAccessible::Name).trimmed().isEmpty())
            unnamed << describeWidget(widget);
    }
    return unnamed;
}

struct KeyboardWalk {
    QList<QWidget *> forward;  // the stops under the root in the order Tab reached them
    QList<QWidget *> backward; // the same with Shift+Tab
    QStringList problems;      // a control that kept Tab, a walk that never came back, stops missed
};

namespace detail {

inline QWidget *pressTab(bool back)
{
    QWidget *from = QApplication::focusWidget();
    if (!from)
        return nullptr;
    QTest::keyClick(from, back ? Qt::Key_Backtab : Qt::Key_Tab,
                    back ? Qt::ShiftModifier : Qt::NoModifier);
    // Focus changes and the scroll areas' "ensure visible" run through posted events.
    QCoreApplication::processEvents();
    return QApplication::focusWidget();
}

// Presses Tab (or Shift+Tab) from `start` until the focus comes back to it, recording the stops
// under `root` on the way. Focus may pass through the window's own controls outside `root`.
inline QList<QWidget *> walk(QWidget *root, QWidget *start, bool back, bool trapped, int limit,
                             QStringList &problems)
{
    QList<QWidget *> seen{start};
    start->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    QWidget *current = QApplication::focusWidget();
    if (current != start) {
        problems << QStringLiteral("%1 does not take the focus").arg(describeWidget(start));
        return seen;
    }
    for (int step = 0; step < limit; ++step) {
        QWidget *next = pressTab(back);
        if (next == current) {
            problems << QStringLiteral("%1 keeps %2")
                            .arg(describeWidget(current),
                                 back ? QStringLiteral("Shift+Tab") : QStringLiteral("Tab"));
            return seen;
        }
        if (!next) {
            problems << QStringLiteral("%1 from %2 left nothing focused")
                            .arg(back ? QStringLiteral("Shift+Tab") : QStringLiteral("Tab"),
                                 describeWidget(current));
            return seen;
        }
        if (next == start)
            return seen;
        if (trapped && !root->isAncestorOf(next)) {
            problems << QStringLiteral("%1 from %2 leaves for %3")
                            .arg(back ? QStringLiteral("Shift+Tab") : QStringLiteral("Tab"),
                                 describeWidget(current), describeWidget(next));
            return seen;
        }
        if (root->isAncestorOf(next) && !seen.contains(next))
            seen.append(next);
        current = next;
    }
    problems << QStringLiteral("%1 never came back to %2")
                    .arg(back ? QStringLiteral("Shift+Tab") : QStringLiteral("Tab"),
                         describeWidget(start));
    return seen;
}

} // namespace detail

enum class Focus { MayLeave, StaysInside };

// Where `widget` sits in its window.
inline QRect placeInWindow(QWidget *widget)
{
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

// The steps of the walk that go against the eye: up within the same column, or left within the
// same row. A step up into another column (the next column of a wide layout) is fine.
inline QStringList stepsAgainstTheEye(const QList<QWidget *> &order)
{
    QStringList against;
    for (qsizetype i = 1; i < order.size(); ++i) {
        const QRect from = placeInWindow(order.at(i - 1));
        const QRect to = placeInWindow(order.at(i));
        const bool sameColumn = to.left() <= from.right() && from.left() <= to.right();
        const bool sameRow = to.top() <= from.bottom() && from.top() <= to.bottom();
        if ((sameColumn && to.bottom() < from.top()) || (sameRow && to.right() < from.left()))
            against << QStringLiteral("Tab goes back from %1 to %2")
                           .arg(describeWidget(order.at(i - 1)), describeWidget(order.at(i)));
    }
    return against;
}

// Walks every Tab stop under `root` forwards and backwards from its first stop in the focus
// chain. Problems: a control that keeps Tab for itself, a walk that does not come round, a stop
// Tab never reaches, a step against the eye, a backward walk that is not the forward one
// reversed, and for a dialog
// (`StaysInside`) the focus leaving it.
inline KeyboardWalk walkWithTab(QWidget *root, Focus focus = Focus::MayLeave)
{
    KeyboardWalk result;
    // A list left open holds the keys; the walk starts from the screen at rest.
    while (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    const QList<QWidget *> stops = tabStops(root);
    if (stops.isEmpty()) {
        result.problems << QStringLiteral("no Tab stop under %1").arg(describeWidget(root));
        return result;
    }
    QWidget *start = nullptr;
    for (QWidget *w = root->nextInFocusChain(); w && w != root; w = w->nextInFocusChain()) {
        if (stops.contains(w)) {
            start = w;
            break;
        }
    }
    if (!start)
        start = stops.constFirst();
    // Keys go to the active window only.
    QWidget *window = root->window();
    if (!window->isActiveWindow()) {
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window))
            result.problems << QStringLiteral("the window of %1 does not become active")
                                   .arg(describeWidget(root));
    }
    const int limit = int(stops.size()) * 3 + 40;
    const bool trapped = focus == Focus::StaysInside;
    result.forward = detail::walk(root, start, false, trapped, limit, result.problems);
    result.backward = detail::walk(root, start, true, trapped, limit, result.problems);
    for (QWidget *stop : stops) {
        if (!result.forward.contains(stop))
            result.problems << QStringLiteral("Tab never reaches %1").arg(describeWidget(stop));
    }
    result.problems << stepsAgainstTheEye(result.forward);
    if (result.problems.isEmpty()) {
        QList<QWidget *> reversed{result.backward.constFirst()};
        for (qsizetype i = result.backward.size() - 1; i > 0; --i)
            reversed.append(result.backward.at(i));
        if (reversed != result.forward)
            result.problems << QStringLiteral("Shift+Tab does not walk back the way Tab came");
    }
    return result;
}

// With ORV_SHOW_WALK set, prints the order Tab took and what each stop is called: for a person
// checking that the order follows the eye.
inline void showWalk(const KeyboardWalk &walk)
{
    if (!qEnvironmentVariableIsSet("ORV_SHOW_WALK"))
        return;
    for (QWidget *stop : walk.forward)
        qInfo("%s = %s", qPrintable(describeWidget(stop)),
              qPrintable(spokenText(stop, QAccessible::Name)));
}

} // namespace orvtest

// Fails the running test with every problem of the walk, and every control without a name.
#define ORV_VERIFY_KEYBOARD_WALK(root, ...)                                                        \
    do {                                                                                           \
        const orvtest::KeyboardWalk walk_ = orvtest::walkWithTab(root __VA_OPT__(, ) __VA_ARGS__); \
        orvtest::showWalk(walk_);                                                                  \
        QVERIFY2(walk_.problems.isEmpty(), qPrintable(walk_.problems.join(u'\n')));                \
        const QStringList unnamed_ = orvtest::unnamedControls(root);                               \
        QVERIFY2(unnamed_.isEmpty(),                                                               \
                 qPrintable(QStringLiteral("unnamed: ") + unnamed_.join(u'\n')));                  \
    } while (false)
