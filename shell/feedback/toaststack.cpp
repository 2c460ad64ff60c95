/*
 * Draws the provider's toasts as a column of cards on top of the host widget. A toastsChanged
 * signal leads to rebuild(), which matches cards to toasts by id and then has place() size and
 * position the stack. The cards call the provider directly: hover and focus go to hold(), the
 * buttons to dismiss() or runAction(), and a resulting removal comes back as another rebuild().
 * Focus changes are followed across the application, so that the focus can go back to where it was
 * when the card holding it disappears.
 */
#include "shell/feedback/toaststack.h"

#include "core/i18n/i18nprovider.h"
#include "shell/ui/announcer.h"
#include "shell/ui/button.h"
#include "shell/ui/icon.h"
#include "shell/ui/iconbutton.h"
#include "shell/ui/livetexts.h"
#include "shell/ui/theme.h"

#include <QtCore/QEvent>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtGui/QAccessible>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

QRgb toneColour(Toast::Tone tone)
{
    switch (tone) {
    case Toast::Tone::Success:
        return theme::kSuccess;
    case Toast::Tone::Error:
        return theme::kDanger;
    case Toast::Tone::Warning:
        return theme::kWarning;
    case Toast::Tone::Info:
        // Info leaves the switch for the common return, which also serves any value outside the
        // enumeration.
        break;
    }
    return theme::kInfo;
}

QString toneIcon(Toast::Tone tone)
{
    switch (tone) {
    case Toast::Tone::Success:
        return u"check-circle"_s;
    case Toast::Tone::Error:
        return u"error"_s;
    case Toast::Tone::Warning:
        return u"warning"_s;
    case Toast::Tone::Info:
        break;
    }
    return u"info"_s;
}

// One toast: a raised card with a coloured edge in its tone. It holds its toast's countdown
// while the pointer is over it or the keyboard focus is inside it.
class ToastCard final : public QFrame {
public:
    ToastCard(const Toast &toast, FeedbackProvider &feedback, ui::LiveTexts &liveTexts,
              QWidget *parent)
        : QFrame(parent)
        , m_feedback(feedback)
        , m_id(toast.id)
        , m_tone(toast.tone)
    {
        setObjectName(u"toast-%1"_s.arg(toast.id));
        setAttribute(Qt::WA_StyledBackground, false);
        // Makes Qt send the HoverEnter and HoverLeave events that event() depends on.
        setAttribute(Qt::WA_Hover);
        auto *row = new QHBoxLayout(this);
        // The extra 3 pixels on the left make room for the coloured edge drawn by paintEvent().
        row->setContentsMargins(theme::kSpace4 + 3, theme::kSpace3, theme::kSpace2, theme::kSpace3);
        row->setSpacing(theme::kSpace3);

        auto *icon = new QLabel(this);
        icon->setPixmap(ui::Icon::pixmap(
            toneIcon(toast.tone), 20, theme::colour(toneColour(toast.tone)), devicePixelRatioF()));
        icon->setFixedSize(20, 20);
        row->addWidget(icon, 0, Qt::AlignTop);

        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = new QLabel(toast.title, this);
        title->setObjectName(u"toast-title"_s);
        title->setTextFormat(Qt::PlainText);
        title->setWordWrap(true);
        title->setFont(theme::font(theme::kFontBody, QFont::DemiBold));
        theme::setTextColour(title, theme::kTextPrimary);
        texts->addWidget(title);
        if (!toast.body.isEmpty()) {
            auto *body = new QLabel(toast.body, this);
            body->setObjectName(u"toast-body"_s);
            body->setTextFormat(Qt::PlainText);
            body->setWordWrap(true);
            theme::applyTextStyle(body, theme::TextStyle::Secondary);
            texts->addWidget(body);
        }
        if (toast.action) {
            auto *action = new ui::Button(toast.action->label, ui::Button::Variant::Ghost, this);
            action->setObjectName(u"toast-action"_s);
            action->setButtonSize(ui::Button::Size::Small);
            const int id = toast.id;
            // The provider is the connection's context and only the id is captured, not the card:
            // the click leads to rebuild(), which takes this card out of the stack while the
            // handler is still running.
            connect(action, &QAbstractButton::clicked, &feedback,
                    [&feedback, id] { feedback.runAction(id); });
            auto *actionRow = new QHBoxLayout;
            actionRow->setContentsMargins(-theme::kSpace2, theme::kSpace1, 0, 0);
            actionRow->addWidget(action);
            actionRow->addStretch(1);
            texts->addLayout(actionRow);
        }
        row->addLayout(texts, 1);

        auto *close = new ui::IconButton(u"close"_s, {}, this);
        close->setObjectName(u"toast-close"_s);
        close->setButtonSize(ui::IconButton::Size::Small);
        I18nProvider *i18n = &liveTexts.i18n();
        // The button is created without a label; this binding supplies it in the current language.
        liveTexts.bind(close, u"label"_s,
                       [close, i18n] { close->setLabel(i18n->t(u"common.close"_s)); });
        const int id = toast.id;
        connect(close, &QAbstractButton::clicked, &feedback,
                [&feedback, id] { feedback.dismiss(id); });
        row->addWidget(close, 0, Qt::AlignTop);

        // Title and body are joined into one sentence sequence: "Saved" with "2 files" is read as
        // "Saved. 2 files". A toast without a body is named by its title alone.
        setAccessibleName(toast.body.isEmpty() ? toast.title : toast.title + u". "_s + toast.body);
    }

    [[nodiscard]] int id() const { return m_id; }

    void setFocusInside(bool inside)
    {
        m_focusInside = inside;
        // Hover and focus are combined, so the countdown resumes only when both have ended. Moving
        // the pointer away while a button inside has the focus keeps the toast. Calls that change
        // nothing are ignored by hold().
        m_feedback.hold(m_id, m_focusInside || m_hovered);
    }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) {
            m_hovered = event->type() == QEvent::HoverEnter;
            m_feedback.hold(m_id, m_focusInside || m_hovered);
        }
        return QFrame::event(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A pen one pixel wide is centred on its path. The half-pixel inset puts the border fully
        // inside the widget: a width of 360 gives a box from 0.5 to 359.5.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(box, theme::kRadiusLarge, theme::kRadiusLarge);
        p.fillPath(path, theme::colour(theme::kSurfaceRaised));
        p.setPen(QPen(theme::colour(theme::kBorderStrong), 1));
        p.drawPath(path);
        // Clipping to the rounded outline makes the straight edge strip follow the card's corners.
        p.setClipPath(path);
        p.fillRect(QRectF(box.left(), box.top(), 3, box.height()),
                   theme::colour(toneColour(m_tone)));
    }

private:
    FeedbackProvider &m_feedback;
    int m_id;
    Toast::Tone m_tone;
    bool m_hovered = false;
    bool m_focusInside = false;
};

// A toast is an alert to assistive tools, so that a screen reader announces it on its own.
class ToastAccessible final : public QAccessibleWidget {
public:
    explicit ToastAccessible(QWidget *card)
        : QAccessibleWidget(card, QAccessible::AlertMessage)
    {
    }
};

// The stack's children also include its layout and the live texts, hence the cast. It is a
// dynamic_cast because ToastCard declares no Q_OBJECT, which qobject_cast requires. The result is
// a separate list, so rebuild() can remove cards while going through it.
QList<ToastCard *> cardsOf(const QWidget *stack)
{
    QList<ToastCard *> cards;
    for (QObject *child : stack->children()) {
        if (auto *card = dynamic_cast<ToastCard *>(child))
            cards.append(card);
    }
    return cards;
}

QAccessibleInterface *toastFactory(const QString &, QObject *object)
{
    // The card has no meta-object of its own: the key is its base class's.
    if (auto *card = dynamic_cast<ToastCard *>(object))
        return new ToastAccessible(card);
    // Null tells Qt that this factory does not handle the object, so that it can try others.
    return nullptr;
}

} // namespace

ToastStack::ToastStack(FeedbackProvider &feedback, I18nProvider &i18n, QWidget *host)
    : QWidget(host)
    , m_feedback(feedback)
    , m_i18n(i18n)
    , m_texts(new ui::LiveTexts(i18n, this))
    , m_column(new QVBoxLayout(this))
{
    // The factory serves the whole process, so a static initialiser installs it once, however many
    // stacks are created.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&toastFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);

    setObjectName(u"toasts"_s);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(theme::kSpace2);
    // The stack is not in a layout of the host, so it has to watch the host's resizing to keep its
    // position. The host must not be null here or in place().
    host->installEventFilter(this);
    connect(&m_feedback, &FeedbackProvider::toastsChanged, this, &ToastStack::rebuild);
    connect(&m_feedback, &FeedbackProvider::toastShown, this, [this](const Toast &toast) {
        const QString text =
            toast.body.isEmpty() ? toast.title : toast.title + u". "_s + toast.body;
        ui::Announcer::announce(this, text, ui::Announcer::Politeness::Polite);
    });
    connect(qApp, &QApplication::focusChanged, this, &ToastStack::followFocus);
    // Picks up toasts that were listed before the stack existed, and hides the stack when there
    // are none.
    rebuild();
}

bool ToastStack::isTopCentre() const
{
    return theme::isNarrow(parentWidget()->width());
}

bool ToastStack::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    // The event is only observed; the host still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void ToastStack::followFocus(QWidget *old, QWidget *now)
{
    // Where the focus came from when it entered the toasts: it goes back there when the toast
    // holding it closes.
    if (now && isAncestorOf(now) && !(old && isAncestorOf(old)))
        m_returnFocus = old;
    // Every card is told, so the one that lost the focus resumes its countdown in the same pass
    // that stops the other's. isAncestorOf() does not count the card itself; the focus must be on
    // a widget within it.
    for (ToastCard *card : cardsOf(this))
        card->setFocusInside(now && card->isAncestorOf(now));
}

void ToastStack::rebuild()
{
    QSet<int> current;
    for (const Toast &toast : m_feedback.toasts())
        current.insert(toast.id);

    // Cards of toasts still listed stay as they are, so a toast the user is working with keeps
    // its focus when another one comes or goes.
    bool focusLost = false;
    QHash<int, ToastCard *> kept;
    for (ToastCard *card : cardsOf(this)) {
        if (current.contains(card->id())) {
            kept.insert(card->id(), card);
            continue;
        }
        // Has to be tested while the card is still in place: once it is unparented below, the
        // focus may have moved elsewhere.
        focusLost = focusLost || card->isAncestorOf(QApplication::focusWidget());
        m_column->removeWidget(card);
        // Out of the stack at once (the focus it held is put back below), deleted later: this
        // may run inside one of its buttons' clicks.
        card->setParent(nullptr);
        card->deleteLater();
    }
    for (const Toast &toast : m_feedback.toasts()) {
        if (kept.contains(toast.id))
            continue;
        auto *card = new ToastCard(toast, m_feedback, *m_texts, this);
        m_column->addWidget(card);
        // Shown now rather than on the layout's next turn, so the size below counts it.
        card->show();
    }
    // An empty stack is hidden, so that it does not lie over the host.
    setVisible(!m_feedback.toasts().isEmpty());
    place();
    if (focusLost) {
        QWidget *back = m_returnFocus;
        // The remembered widget may since have been hidden or disabled and could not take the
        // focus; the host receives it instead.
        if (back && back->isVisible() && back->isEnabled())
            back->setFocus(Qt::OtherFocusReason);
        else
            parentWidget()->setFocus(Qt::OtherFocusReason);
    }
}

// Cards take kToastWidth, or less in a small host, but never under 200 pixels: a host 150 wide
// still gets cards of 200. The width is fixed before the size hint is read, because the height of
// wrapped text depends on it.
void ToastStack::place()
{
    const int width = qMax(200, qMin(kToastWidth, parentWidget()->width() - 2 * kMargin));
    for (ToastCard *card : cardsOf(this))
        card->setFixedWidth(width);
    // The cards may not be polished yet; the layout's own hint already knows their size.
    m_column->invalidate();
    resize(m_column->sizeHint());
    const QSize area = parentWidget()->size();
    // In a narrow host the stack is centred at the top: a host of 500 and a stack of 300 give x =
    // 100. Otherwise its lower right corner stays 2 * kMargin from the host's, so the stack grows
    // upwards as cards are added.
    if (isTopCentre())
        move((area.width() - this->width()) / 2, kMargin);
    else
        move(area.width() - this->width() - 2 * kMargin, area.height() - height() - 2 * kMargin);
    // Keeps the stack above sibling widgets that were created or raised after it.
    raise();
}

} // namespace orv
