#include "shell/feedback/toaststack.h"

#include "core/i18n/i18nprovider.h"
#include "shell/ui/announcer.h"
#include "shell/ui/button.h"
#include "shell/ui/icon.h"
#include "shell/ui/iconbutton.h"
#include "shell/ui/theme.h"

#include <QtCore/QEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

QRgb toneColour(Toast::Tone tone)
{
    switch (tone) {
    case Toast::Tone::Success: return theme::kSuccess;
    case Toast::Tone::Error: return theme::kDanger;
    case Toast::Tone::Warning: return theme::kWarning;
    case Toast::Tone::Info: break;
    }
    return theme::kInfo;
}

QString toneIcon(Toast::Tone tone)
{
    switch (tone) {
    case Toast::Tone::Success: return u"check-circle"_s;
    case Toast::Tone::Error: return u"error"_s;
    case Toast::Tone::Warning: return u"warning"_s;
    case Toast::Tone::Info: break;
    }
    return u"info"_s;
}

// One toast: a raised card with a coloured edge in its tone.
class ToastCard final : public QFrame {
public:
    ToastCard(const Toast &toast, FeedbackProvider &feedback, const QString &closeLabel,
              QWidget *parent)
        : QFrame(parent)
        , m_tone(toast.tone)
    {
        setObjectName(u"toast-%1"_s.arg(toast.id));
        setAttribute(Qt::WA_StyledBackground, false);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(theme::kSpace4 + 3, theme::kSpace3, theme::kSpace2,
                                theme::kSpace3);
        row->setSpacing(theme::kSpace3);

        auto *icon = new QLabel(this);
        icon->setPixmap(ui::Icon::pixmap(toneIcon(toast.tone), 20, theme::colour(toneColour(toast.tone)),
                                         devicePixelRatioF()));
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
            connect(action, &QAbstractButton::clicked, &feedback,
                    [&feedback, id] { feedback.runAction(id); });
            auto *actionRow = new QHBoxLayout;
            actionRow->setContentsMargins(-theme::kSpace2, theme::kSpace1, 0, 0);
            actionRow->addWidget(action);
            actionRow->addStretch(1);
            texts->addLayout(actionRow);
        }
        row->addLayout(texts, 1);

        auto *close = new ui::IconButton(u"close"_s, closeLabel, this);
        close->setObjectName(u"toast-close"_s);
        close->setButtonSize(ui::IconButton::Size::Small);
        const int id = toast.id;
        connect(close, &QAbstractButton::clicked, &feedback, [&feedback, id] { feedback.dismiss(id); });
        row->addWidget(close, 0, Qt::AlignTop);

        setAccessibleName(toast.body.isEmpty() ? toast.title : toast.title + u". "_s + toast.body);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(box, theme::kRadiusLarge, theme::kRadiusLarge);
        p.fillPath(path, theme::colour(theme::kSurfaceRaised));
        p.setPen(QPen(theme::colour(theme::kBorderStrong), 1));
        p.drawPath(path);
        p.setClipPath(path);
        p.fillRect(QRectF(box.left(), box.top(), 3, box.height()), theme::colour(toneColour(m_tone)));
    }

private:
    Toast::Tone m_tone;
};

} // namespace

ToastStack::ToastStack(FeedbackProvider &feedback, I18nProvider &i18n, QWidget *host)
    : QWidget(host)
    , m_feedback(feedback)
    , m_i18n(i18n)
    , m_column(new QVBoxLayout(this))
{
    setObjectName(u"toasts"_s);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(theme::kSpace2);
    host->installEventFilter(this);
    connect(&m_feedback, &FeedbackProvider::toastsChanged, this, &ToastStack::rebuild);
    connect(&m_feedback, &FeedbackProvider::toastShown, this, [this](const Toast &toast) {
        const QString text =
            toast.body.isEmpty() ? toast.title : toast.title + u". "_s + toast.body;
        ui::Announcer::announce(this, text, ui::Announcer::Politeness::Polite);
    });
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
    return QWidget::eventFilter(watched, event);
}

void ToastStack::rebuild()
{
    while (QLayoutItem *item = m_column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QString closeLabel = m_i18n.t(u"common.close"_s);
    const int width = qMin(kToastWidth, parentWidget()->width() - 2 * kMargin);
    for (const Toast &toast : m_feedback.toasts()) {
        auto *card = new ToastCard(toast, m_feedback, closeLabel, this);
        card->setFixedWidth(qMax(200, width));
        m_column->addWidget(card);
        // Shown now rather than on the layout's next turn, so the size below counts it.
        card->show();
    }
    setVisible(!m_feedback.toasts().isEmpty());
    place();
}

void ToastStack::place()
{
    // The cards may not be polished yet; the layout's own hint already knows their size.
    m_column->invalidate();
    resize(m_column->sizeHint());
    const QSize area = parentWidget()->size();
    if (isTopCentre())
        move((area.width() - width()) / 2, kMargin);
    else
        move(area.width() - width() - 2 * kMargin, area.height() - height() - 2 * kMargin);
    raise();
}

} // namespace orv
