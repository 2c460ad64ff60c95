#include "requests/widgets/stepcard.h"

#include "shell/ui/card.h"
#include "shell/ui/cardheader.h"
#include "shell/ui/shown.h"
#include "shell/ui/theme.h"
#include "shell/ui/wraplabel.h"

#include <QtGui/QPaintEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

// How much of the locked content still shows through: enough to see what waits there.
constexpr qreal kLockedOpacity = 0.3;
// The lock's note stays a short block, however wide the step.
constexpr int kLockNoteWidth = 460;

// The lock: a veil of the card's own surface over the content. Content at a given opacity over a
// plain surface and the surface at the remaining opacity over the content give the same colours;
// the veil costs one fill, where an opacity effect painted the whole content (every function tile,
// also those off screen) into a pixmap first on every paint.
class LockVeil final : public QWidget {
public:
    explicit LockVeil(QWidget *parent = nullptr)
        : QWidget(parent)
    {
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        QColor veil = theme::colour(theme::kSurface);
        veil.setAlphaF(1.0 - kLockedOpacity);
        painter.fillRect(event->rect(), veil);
    }
};

} // namespace

StepCard::StepCard(int number, QWidget *parent)
    : QWidget(parent)
    , m_card(new ui::Card(this))
    , m_header(new ui::CardHeader)
    , m_content(new QWidget)
    , m_contentLayout(new QVBoxLayout(m_content))
    , m_lock(new LockVeil)
    , m_lockText(new ui::WrapLabel)
{
    setObjectName(u"step-card"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_card);

    auto *column = new QVBoxLayout(m_card);
    column->setContentsMargins(ui::Card::kPadding, ui::Card::kPadding, ui::Card::kPadding,
                               ui::Card::kPadding);
    column->setSpacing(theme::kSpace5);
    column->addWidget(m_header);

    m_content->setObjectName(u"step-content"_s);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(theme::kSpace4);

    // The lock lies over the content in the same cell, so it covers exactly what it locks.
    m_lock->setObjectName(u"step-lock"_s);
    auto *lockColumn = new QVBoxLayout(m_lock);
    lockColumn->setContentsMargins(theme::kSpace4, theme::kSpace4, theme::kSpace4, theme::kSpace4);
    auto *note = new ui::Card;
    note->setSurface(ui::Card::Surface::Raised);
    auto *noteLayout = new QVBoxLayout(note);
    noteLayout->setContentsMargins(theme::kSpace4, theme::kSpace3, theme::kSpace4, theme::kSpace3);
    m_lockText->setObjectName(u"step-lock-text"_s);
    m_lockText->setTextFormat(Qt::PlainText);
    m_lockText->setWordWrap(true);
    m_lockText->setAlignment(Qt::AlignCenter);
    theme::applyTextStyle(m_lockText, theme::TextStyle::Secondary);
    noteLayout->addWidget(m_lockText);
    // Stretches rather than an alignment centre the note: an aligned item would not get the
    // height its wrapped text needs.
    note->setMaximumWidth(kLockNoteWidth);
    auto *centred = new QHBoxLayout;
    centred->addStretch(1);
    centred->addWidget(note, 10);
    centred->addStretch(1);
    lockColumn->addStretch(1);
    lockColumn->addLayout(centred);
    lockColumn->addStretch(1);
    m_lock->hide();

    auto *stack = new QGridLayout;
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(m_content, 0, 0);
    stack->addWidget(m_lock, 0, 0);
    column->addLayout(stack, 1);

    setNumber(number);
}

void StepCard::setNumber(int number)
{
    m_header->setStep(number);
}

int StepCard::number() const
{
    return m_header->step();
}

void StepCard::setTitle(const QString &title)
{
    m_header->setTitle(title);
}

QString StepCard::title() const
{
    return m_header->title();
}

void StepCard::setSubtitle(const QString &subtitle)
{
    m_header->setSubtitle(subtitle);
}

QString StepCard::subtitle() const
{
    return m_header->subtitle();
}

void StepCard::setLocked(bool locked, const QString &text)
{
    m_lockText->setText(text);
    // The note around the text goes with it.
    ui::setShown(m_lockText->parentWidget(), !text.isEmpty());
    if (locked == m_locked)
        return;
    m_locked = locked;
    // Disabled, the content takes no clicks or keys and gives up the focus it had.
    m_content->setEnabled(!locked);
    if (locked) {
        ui::setShown(m_lock, true);
        m_lock->raise();
    } else {
        m_lock->hide();
    }
}

} // namespace orv
