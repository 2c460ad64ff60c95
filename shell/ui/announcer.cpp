#include "shell/ui/announcer.h"

#include <QtGui/QAccessible>

namespace orv::ui {

namespace {

Announcer::Observer &observer()
{
    static Announcer::Observer instance;
    return instance;
}

} // namespace

void Announcer::announce(QObject *source, const QString &text, Politeness politeness)
{
    if (!source || text.isEmpty())
        return;
    if (observer())
        observer()(source, text, politeness);
    // Screen readers read an alert at once; a changed name of a status object when idle.
    QAccessibleEvent event(source, politeness == Politeness::Assertive ? QAccessible::Alert
                                                                       : QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void Announcer::setObserver(Observer observer)
{
    ui::observer() = std::move(observer);
}

} // namespace orv::ui
