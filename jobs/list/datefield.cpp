/*
 * A line edit for a date with a calendar popup made on first use. Typing and picking end in the
 * same text and the same editingFinished signal, so users of the field need not tell them apart.
 */
#include "jobs/list/datefield.h"

#include "shell/ui/icon.h"
#include "shell/ui/theme.h"

#include <QtCore/QRegularExpression>
#include <QtGui/QAction>
#include <QtGui/QKeyEvent>
#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QCalendarWidget>

using namespace Qt::StringLiterals;

namespace orv::jobs {

namespace {
const QString kFormat = u"yyyy-MM-dd"_s;
} // namespace

DateField::DateField(QWidget *parent)
    : QLineEdit(parent)
{
    // Partial texts are allowed while typing; the list takes only whole days.
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(u"\\d{0,4}(-\\d{0,2}(-\\d{0,2})?)?"_s), this));
    setMaxLength(10);
    auto *pick = addAction(ui::Icon::icon(u"calendar"_s, theme::colour(theme::kTextMuted)),
                           QLineEdit::TrailingPosition);
    connect(pick, &QAction::triggered, this, &DateField::openCalendar);
}

void DateField::openCalendar()
{
    // Built once and reused; as a child of the field it is deleted with it.
    if (!m_calendar) {
        m_calendar = new QCalendarWidget(this);
        m_calendar->setWindowFlags(Qt::Popup);
        m_calendar->setObjectName(u"date-calendar"_s);
        m_calendar->setGridVisible(false);
        m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        connect(m_calendar, &QCalendarWidget::clicked, this, [this](QDate day) {
            setText(day.toString(kFormat));
            m_calendar->hide();
            setFocus(Qt::PopupFocusReason);
            // setText() does not emit this, so without it a picked day would go unnoticed by those
            // waiting for the edit to end.
            Q_EMIT editingFinished();
        });
        // Enter or a double click on a day takes the same path as a single click.
        connect(m_calendar, &QCalendarWidget::activated, m_calendar, &QCalendarWidget::clicked);
    }
    m_calendar->setLocale(locale());
    const QDate typed = QDate::fromString(text(), kFormat);
    // A partial text such as "2024-1", or an impossible day such as "2024-02-30", falls back to
    // today.
    m_calendar->setSelectedDate(typed.isValid() ? typed : QDate::currentDate());
    m_calendar->adjustSize();
    // A popup is a window of its own, so it is placed in screen coordinates.
    m_calendar->move(mapToGlobal(QPoint(0, height() + 4)));
    m_calendar->show();
    m_calendar->setFocus(Qt::PopupFocusReason);
}

void DateField::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F4
        || (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier))) {
        openCalendar();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace orv::jobs
