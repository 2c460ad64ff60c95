#pragma once

#include <QtCore/QString>

#include <functional>

class QObject;

namespace orv::ui {

// Says something to assistive technology on behalf of an element: a field's new error, an alert
// box, a toast. Assertive announcements interrupt (errors); polite ones wait until the screen
// reader is idle (status, toasts). Qt delivers them only while an assistive technology listens;
// without one this does nothing visible. Main thread only.
class Announcer final {
public:
    enum class Politeness { Polite, Assertive };
    using Observer =
        std::function<void(QObject *source, const QString &text, Politeness politeness)>;

    Announcer() = delete;

    // `source` is the widget that shows `text` (its accessible object carries the words).
    static void announce(QObject *source, const QString &text, Politeness politeness);

    // Also tells `observer` of every announcement, for tests; an empty one removes it.
    static void setObserver(Observer observer);
};

} // namespace orv::ui
