/*
 * Builds a framed notice from an icon, two labels and a close button, and paints the tinted frame
 * behind them. The labels themselves hold the title and text, so the getters, the accessible
 * object and the announcement read the same strings. Setters change a child or the tone and then
 * call announce(), which defers to the event loop and speaks only if the box is visible by then.
 * Showing the box goes through announce() too, which covers words set while it was hidden.
 */
#include "shell/ui/alertbox.h"

#include "shell/ui/announcer.h"
#include "shell/ui/icon.h"
#include "shell/ui/iconbutton.h"
#include "shell/ui/theme.h"
#include "shell/ui/wraplabel.h"

#include <QtCore/QTimer>
#include <QtGui/QAccessible>
#include <QtGui/QPainter>
#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

using namespace Qt::StringLiterals;

namespace orv::ui {

namespace {

constexpr int kIconPx = 18;

// Errors are alerts (read out at once); the other tones are status (read out when idle).
class AlertBoxAccessible final : public QAccessibleWidget {
public:
    explicit AlertBoxAccessible(AlertBox *box)
        : QAccessibleWidget(box)
    {
    }

    // Worked out on each call, so the role follows a later setTone().
    QAccessible::Role role() const override
    {
        const auto *box = static_cast<const AlertBox *>(widget());
        return box->tone() == AlertBox::Tone::Error ? QAccessible::AlertMessage
                                                    : QAccessible::StatusBar;
    }

    // With a title, the title is the name and the text the description. Without one, the text
    // moves up to be the name and the description is left to the base class, so the same words are
    // not given twice.
    QString text(QAccessible::Text t) const override
    {
        const auto *box = static_cast<const AlertBox *>(widget());
        if (t == QAccessible::Name)
            return box->title().isEmpty() ? box->text() : box->title();
        if (t == QAccessible::Description && !box->title().isEmpty())
            return box->text();
        return QAccessibleWidget::text(t);
    }
};

// The key is the class name from the meta-object, namespace included, so it must change if the
// class is renamed or moved. Matching it is also what makes the cast valid; null leaves the object
// to other factories.
QAccessibleInterface *alertBoxFactory(const QString &key, QObject *object)
{
    if (key == u"orv::ui::AlertBox"_s && object && object->isWidgetType())
        return new AlertBoxAccessible(static_cast<AlertBox *>(object));
    return nullptr;
}

// Plain text format shows any markup in a message as written instead of rendering it.
QLabel *wrappedLabel(QWidget *parent)
{
    auto *label = new WrapLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

AlertBox::AlertBox(Tone tone, const QString &text, QWidget *parent)
    : QFrame(parent)
    , m_tone(tone)
    , m_icon(new QLabel(this))
    , m_title(wrappedLabel(this))
    , m_text(wrappedLabel(this))
    , m_close(new IconButton(u"close"_s, u"Chiudi"_s, this))
{
    // A function-local static: the factory is installed once, when the first box is built.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&alertBoxFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);

    setObjectName(u"alert"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(theme::kSpace4, theme::kSpace3, theme::kSpace3, theme::kSpace3);
    row->setSpacing(theme::kSpace3);

    m_icon->setFixedSize(kIconPx, kIconPx + 1);
    m_icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    row->addWidget(m_icon, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    m_title->setFont(theme::font(theme::kFontBody, QFont::DemiBold));
    // Hidden explicitly so that an empty title takes no space in the layout; setTitle() shows it
    // once there are words.
    m_title->hide();
    theme::applyTextStyle(m_text, theme::TextStyle::Secondary);
    texts->addWidget(m_title);
    texts->addWidget(m_text);
    row->addLayout(texts, 1);

    m_close->setObjectName(u"alert-close"_s);
    m_close->setButtonSize(IconButton::Size::Small);
    m_close->hide();
    row->addWidget(m_close, 0, Qt::AlignTop);
    // Hides before emitting, so slots of closed() already find the box hidden.
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        hide();
        Q_EMIT closed();
    });

    // Sets the label directly, as nothing needs announcing during construction; showEvent() does
    // that later.
    m_text->setText(text);
    refresh();
}

void AlertBox::setTone(Tone tone)
{
    m_tone = tone;
    refresh();
    announce();
}

void AlertBox::setTitle(const QString &title)
{
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
    announce();
}

QString AlertBox::title() const
{
    return m_title->text();
}

void AlertBox::setText(const QString &text)
{
    m_text->setText(text);
    announce();
}

QString AlertBox::text() const
{
    return m_text->text();
}

void AlertBox::setClosable(bool closable)
{
    m_close->setVisible(closable);
}

bool AlertBox::isClosable() const
{
    // Tests the button's own hidden flag, because isVisible() would also be false whenever the box
    // itself is not on screen.
    return !m_close->isHidden();
}

QString AlertBox::iconNameFor(Tone tone)
{
    switch (tone) {
    case Tone::Info:
        return u"info"_s;
    case Tone::Success:
        return u"check-circle"_s;
    case Tone::Warning:
        return u"warning"_s;
    case Tone::Error:
        return u"error"_s;
    }
    return u"info"_s;
}

QColor AlertBox::toneColour() const
{
    switch (m_tone) {
    case Tone::Info:
        return theme::colour(theme::kInfo);
    case Tone::Success:
        return theme::colour(theme::kSuccess);
    case Tone::Warning:
        return theme::colour(theme::kWarning);
    case Tone::Error:
        return theme::colour(theme::kDanger);
    }
    return theme::colour(theme::kInfo);
}

// Brings what is stored in the children, the icon pixmap and the title colour, in line with
// m_tone. The frame reads the tone while painting, so it needs only update().
void AlertBox::refresh()
{
    m_icon->setPixmap(
        Icon::pixmap(iconNameFor(m_tone), kIconPx, toneColour(), devicePixelRatioF()));
    QPalette p = m_title->palette();
    p.setColor(QPalette::WindowText, toneColour().lighter(115));
    m_title->setPalette(p);
    update();
}

void AlertBox::announce()
{
    // Title, text and tone often change together; say the result once.
    if (m_announcePending)
        return;
    // Setting tone, title and text in one handler queues one timer, which reads the final values.
    // With `this` as context, the call is dropped if the box is destroyed first.
    m_announcePending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the visibility test; otherwise a box hidden at this moment could never
        // announce again.
        m_announcePending = false;
        if (!isVisible())
            return;
        // Trimming removes the trailing line break when there is a title but no text.
        const QString words = title().isEmpty() ? text() : title() + u'\n' + text();
        Announcer::announce(this, words.trimmed(),
                            m_tone == Tone::Error ? Announcer::Politeness::Assertive
                                                  : Announcer::Politeness::Polite);
    });
}

void AlertBox::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    announce();
}

void AlertBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = toneColour();
    // Alpha is out of 255: about 9% for the fill and 31% for the border, so the parent's
    // background shows through.
    fill.setAlpha(22);
    QColor border = toneColour();
    border.setAlpha(80);
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    const qreal r = theme::kRadiusLarge - 2;
    // Insetting by half a pixel centres the 1-pixel pen inside the widget: a width of 100 gives an
    // outline from 0.5 to 99.5, covering whole pixels at the edges.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
}

} // namespace orv::ui
