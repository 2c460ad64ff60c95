/*
 * Wraps an input control with a label row above and a message line below, and keeps what assistive
 * tools hear in step with both. The setters for the hint, the error and the required state store
 * their value and call refreshMessage, which alone chooses the line, its colour and the control's
 * description. The control sits in a QPointer that is tested before use, so the field also works
 * without one or after it was destroyed.
 */
#include "shell/ui/field.h"

#include "shell/ui/announcer.h"
#include "shell/ui/plainlabel.h"
#include "shell/ui/theme.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

using namespace Qt::StringLiterals;

namespace orv::ui {

namespace {

// A dynamic property read by name from the application style, so the two spellings must agree.
constexpr char kInvalidProperty[] = "invalid";

QLabel *plainLabel(QWidget *parent)
{
    return new PlainLabel(parent);
}

} // namespace

Field::Field(const QString &label, QWidget *control, QWidget *parent)
    : QWidget(parent)
    , m_label(plainLabel(this))
    , m_requiredMark(plainLabel(this))
    , m_labelRow(new QHBoxLayout)
    , m_control(control)
    , m_message(plainLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(theme::kSpace2 - 2);

    m_label->setFont(theme::font(theme::kFontSmall, QFont::Medium));
    QPalette labelPalette = m_label->palette();
    labelPalette.setColor(QPalette::WindowText, theme::colour(theme::kTextSecondary));
    m_label->setPalette(labelPalette);
    // Lets eventFilter see the mouse presses that land on the label.
    m_label->installEventFilter(this);

    m_requiredMark->setText(u"*"_s);
    m_requiredMark->setFont(theme::font(theme::kFontSmall, QFont::DemiBold));
    QPalette markPalette = m_requiredMark->palette();
    markPalette.setColor(QPalette::WindowText, theme::colour(theme::kDanger));
    m_requiredMark->setPalette(markPalette);
    m_requiredMark->hide();

    m_labelRow->setContentsMargins(0, 0, 0, 0);
    m_labelRow->setSpacing(3);
    m_labelRow->addWidget(m_label);
    m_labelRow->addWidget(m_requiredMark);
    // Pushes an accessory added later to the right end of the row.
    m_labelRow->addStretch(1);
    layout->addLayout(m_labelRow);

    if (m_control) {
        m_control->setParent(this);
        layout->addWidget(m_control);
        // Must be read before setLabel below writes a name, or the field would take its own label
        // for one chosen by the caller.
        m_namesControl = m_control->accessibleName().isEmpty();
        m_label->setBuddy(m_control);
    }

    m_message->setWordWrap(true);
    m_message->setFont(theme::font(theme::kFontCaption));
    m_message->hide();
    layout->addWidget(m_message);

    setLabel(label);
}

void Field::setLabel(const QString &label)
{
    m_label->setText(label);
    m_label->setVisible(!label.isEmpty());
    if (m_control && m_namesControl)
        m_control->setAccessibleName(label);
}

QString Field::label() const
{
    return m_label->text();
}

void Field::setRequired(bool required)
{
    m_required = required;
    m_requiredMark->setVisible(required);
    refreshMessage();
}

void Field::setRequiredText(const QString &text)
{
    m_requiredText = text;
    refreshMessage();
}

void Field::setHint(const QString &hint)
{
    m_hint = hint;
    refreshMessage();
}

void Field::setError(const QString &error)
{
    // Setting the same error again, as validation on each keystroke may do, must not announce it
    // again.
    if (error == m_error)
        return;
    m_error = error;
    refreshMessage();
    if (m_control) {
        // The application style draws the frame of an invalid control in the danger colour.
        m_control->setProperty(kInvalidProperty, !error.isEmpty());
        // Changing a dynamic property does not repaint a widget by itself.
        m_control->update();
    }
    // Comes after refreshMessage, so the line already shows the new text. Clearing an error also
    // passes here, with an empty text.
    Announcer::announce(m_message, error, Announcer::Politeness::Assertive);
}

void Field::setLabelAccessory(QWidget *accessory)
{
    if (m_accessory)
        m_accessory->deleteLater();
    m_accessory = accessory;
    if (accessory)
        m_labelRow->addWidget(accessory);
}

void Field::refreshMessage()
{
    const bool showError = !m_error.isEmpty();
    // An error only covers the hint, which comes back once the error is cleared.
    const QString text = showError ? m_error : m_hint;
    m_message->setText(text);
    m_message->setVisible(!text.isEmpty());
    QPalette p = m_message->palette();
    p.setColor(QPalette::WindowText, theme::colour(showError ? theme::kDanger : theme::kTextMuted));
    m_message->setPalette(p);
    if (m_control) {
        QStringList spoken;
        if (m_required && !m_requiredText.isEmpty())
            spoken << m_requiredText;
        if (!text.isEmpty())
            spoken << text;
        // With the required word "required" and the hint "Two words" the control is described as
        // "required. Two words"; with neither, the description is emptied.
        m_control->setAccessibleDescription(spoken.join(u". "_s));
    }
}

bool Field::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_label && event->type() == QEvent::MouseButtonPress && m_control) {
        m_control->setFocus(Qt::MouseFocusReason);
        // Consumes the press, so the label does not handle it as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace orv::ui
