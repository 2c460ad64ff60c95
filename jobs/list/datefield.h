#pragma once

#include <QtWidgets/QLineEdit>

class QCalendarWidget;

namespace orv::jobs {

// A date input that holds the date as text, yyyy-MM-dd: typed (only digits and hyphens in that
// shape are accepted) or picked from a calendar that opens from the trailing calendar icon, Alt+Down
// or F4. An empty text is no date. The calendar closes when a day is picked, on Escape or when the
// focus leaves it; it starts on the date typed, or today.
class DateField final : public QLineEdit {
    Q_OBJECT

public:
    explicit DateField(QWidget *parent = nullptr);

    // Opens the calendar under the field.
    void openCalendar();
    [[nodiscard]] QCalendarWidget *calendar() const { return m_calendar; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QCalendarWidget *m_calendar = nullptr;
};

} // namespace orv::jobs
