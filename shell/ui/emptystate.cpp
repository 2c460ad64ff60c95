/*
 * Stacks an emblem, a title, a text and an optional action between two equal stretches, which keep
 * the group centred vertically. The constructor builds the layout once and fills it through the
 * setters, which hide a label whose text is empty. setAction later inserts its widget by position,
 * so the closing stretch has to stay the last item of the layout.
 */
#include "shell/ui/emptystate.h"

#include "shell/ui/icon.h"
#include "shell/ui/theme.h"
#include "shell/ui/wraplabel.h"

#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

using namespace Qt::StringLiterals;

namespace orv::ui {

namespace {

constexpr int kCircle = 56;
constexpr int kIconPx = 26;

// The icon on a faint disc with a hairline ring, drawn once per icon change.
QPixmap emblem(const QString &iconName, qreal dpr)
{
    // Sized in physical pixels, then given its ratio, so the drawing below is in logical units
    // from 0 to 56.
    QPixmap pm(QSize(kCircle, kCircle) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter painter(&pm);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(theme::colour(theme::kBorderStrong), 1));
    painter.setBrush(theme::colour(theme::kSurfaceRaised));
    painter.drawEllipse(QRectF(0.5, 0.5, kCircle - 1, kCircle - 1));
    const qreal at = (kCircle - kIconPx) / 2.0;
    // An unknown name gives a null pixmap, which paints nothing, so the empty disc is still shown.
    painter.drawPixmap(QPointF(at, at),
                       Icon::pixmap(iconName, kIconPx, theme::colour(theme::kTextMuted), dpr));
    return pm;
}

} // namespace

EmptyState::EmptyState(const QString &title, const QString &text, const QString &iconName,
                       QWidget *parent)
    : QWidget(parent)
    , m_icon(new QLabel(this))
    , m_title(new WrapLabel(this))
    , m_text(new WrapLabel(this))
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(u"empty-state"_s);
    m_layout->setContentsMargins(theme::kSpace6, theme::kSpace8, theme::kSpace6, theme::kSpace8);
    m_layout->setSpacing(theme::kSpace2);
    m_layout->addStretch(1);

    // Matches the logical size of the emblem, whatever the pixel ratio.
    m_icon->setFixedSize(kCircle, kCircle);
    m_layout->addWidget(m_icon, 0, Qt::AlignHCenter);
    m_layout->addSpacing(theme::kSpace2);

    for (QLabel *label : {m_title, m_text}) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        // Full width with centred lines: a wrapped label given an alignment in the layout gets
        // too little height.
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        m_layout->addWidget(label);
    }
    theme::applyTextStyle(m_title, theme::TextStyle::Heading);
    theme::applyTextStyle(m_text, theme::TextStyle::Muted);
    m_layout->addStretch(1);

    setIconName(iconName);
    setTitle(title);
    setText(text);
}

void EmptyState::setIconName(const QString &name)
{
    m_iconName = name;
    m_icon->setPixmap(emblem(name, devicePixelRatioF()));
}

void EmptyState::setTitle(const QString &title)
{
    m_title->setText(title);
    // A hidden label takes neither height nor spacing in the layout, so the rest closes up.
    m_title->setVisible(!title.isEmpty());
}

QString EmptyState::title() const
{
    return m_title->text();
}

void EmptyState::setText(const QString &text)
{
    m_text->setText(text);
    m_text->setVisible(!text.isEmpty());
}

QString EmptyState::text() const
{
    return m_text->text();
}

void EmptyState::setAction(QWidget *action)
{
    // The QPointer turns null if the action was destroyed elsewhere, so it is not deleted twice.
    // Deletion waits for the event loop because the old action may be the very button whose click
    // led here.
    if (m_action)
        m_action->deleteLater();
    m_action = action;
    if (action) {
        // Before the closing stretch, with a little air above.
        const int at = m_layout->count() - 1;
        // For the first action the layout holds six items and `at` is 5: the spacing goes to 5,
        // the action to 6, and the closing stretch moves to 7.
        m_layout->insertSpacing(at, theme::kSpace3);
        // Inserting also makes the action a child of this widget, which is how ownership passes.
        m_layout->insertWidget(at + 1, action, 0, Qt::AlignHCenter);
    }
}

} // namespace orv::ui
