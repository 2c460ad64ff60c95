/*
 * Lays out a page's heading texts in a column beside a row of action widgets, and turns the outer
 * layout from a row into a column when the header gets narrow. The text setters also switch their
 * label's visibility, and since a layout skips hidden widgets, an empty text leaves no gap.
 * resizeEvent changes the direction and the alignment of the actions together.
 */
#include "shell/ui/pageheader.h"

#include "shell/ui/theme.h"
#include "shell/ui/wraplabel.h"

#include <QtGui/QResizeEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

using namespace Qt::StringLiterals;

namespace orv::ui {

namespace {

// Labels start hidden, so the eyebrow, which the constructor never sets, stays out of the layout
// until setEyebrow gets a text. Plain text format keeps markup in a title from being interpreted.
QLabel *textLabel(QWidget *parent, theme::TextStyle style)
{
    auto *label = new WrapLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    theme::applyTextStyle(label, style);
    label->hide();
    return label;
}

} // namespace

PageHeader::PageHeader(const QString &title, const QString &subtitle, QWidget *parent)
    : QWidget(parent)
    , m_layout(new QBoxLayout(QBoxLayout::LeftToRight, this))
    , m_eyebrow(textLabel(this, theme::TextStyle::Eyebrow))
    , m_title(textLabel(this, theme::TextStyle::Title))
    , m_subtitle(textLabel(this, theme::TextStyle::Muted))
    , m_actions(new QHBoxLayout)
{
    setObjectName(u"page-header"_s);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(theme::kSpace4);
    m_title->setObjectName(u"page-title"_s);
    m_subtitle->setFont(theme::font(theme::kFontBody));

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(theme::kSpace1);
    texts->addWidget(m_eyebrow);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    // The stretch of 1 gives the spare width to the texts, while the actions keep their natural
    // width.
    m_layout->addLayout(texts, 1);

    m_actions->setContentsMargins(0, 0, 0, 0);
    m_actions->setSpacing(theme::kSpace2);
    m_layout->addLayout(m_actions);
    m_layout->setAlignment(m_actions, Qt::AlignBottom);

    // Going through the setters applies the rule for empty texts to the initial values too.
    setTitle(title);
    setSubtitle(subtitle);
}

void PageHeader::setEyebrow(const QString &eyebrow)
{
    m_eyebrow->setText(eyebrow);
    m_eyebrow->setVisible(!eyebrow.isEmpty());
}

QString PageHeader::eyebrow() const
{
    return m_eyebrow->text();
}

void PageHeader::setTitle(const QString &title)
{
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
}

QString PageHeader::title() const
{
    return m_title->text();
}

void PageHeader::setSubtitle(const QString &subtitle)
{
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

QString PageHeader::subtitle() const
{
    return m_subtitle->text();
}

void PageHeader::addAction(QWidget *action)
{
    m_actions->addWidget(action);
}

void PageHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The limit itself still counts as wide: a header exactly kWidthSmall across keeps the row.
    const auto direction = event->size().width() < theme::kWidthSmall ? QBoxLayout::TopToBottom
                                                                      : QBoxLayout::LeftToRight;
    // Resizes that stay on the same side of the limit leave the layout untouched.
    if (m_layout->direction() != direction) {
        m_layout->setDirection(direction);
        // In a row the buttons line up with the bottom of the texts; in a column AlignLeft keeps
        // them at the left at their own width. The row case must match what the constructor sets,
        // as no change of direction happens before the first narrow size.
        m_layout->setAlignment(m_actions, direction == QBoxLayout::TopToBottom ? Qt::AlignLeft
                                                                               : Qt::AlignBottom);
    }
}

} // namespace orv::ui
