/*
 * Builds the header row of a card and paints its mark, either an icon or a step number, into a
 * pixmap. The constructor lays out the mark, a stretching column of title and subtitle, and a row
 * for actions, then passes the texts through the setters so that empty ones start hidden. The icon
 * name and the step exclude each other: setting one clears the other and calls refreshMark, which
 * picks the drawing and shows or hides its label.
 */
#include "shell/ui/cardheader.h"

#include "shell/ui/icon.h"
#include "shell/ui/theme.h"
#include "shell/ui/wraplabel.h"

#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

using namespace Qt::StringLiterals;

namespace orv::ui {

namespace {

constexpr int kMark = 34;
constexpr int kMarkIcon = 18;

QPixmap iconMark(const QString &name, qreal dpr)
{
    // The pixmap holds physical pixels but is painted in logical ones once its ratio is set: at a
    // dpr of 2 it is 68 pixels wide and still drawn on as 34.
    QPixmap pm(QSize(kMark, kMark) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter painter(&pm);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(theme::withAlpha(theme::kAccent, 60), 1));
    painter.setBrush(theme::withAlpha(theme::kAccent, 22));
    // Half a pixel in from the edges, the one-pixel pen falls wholly inside the pixmap; at 0 half
    // of its width would be cut off.
    painter.drawRoundedRect(QRectF(0.5, 0.5, kMark - 1, kMark - 1), theme::kRadiusMedium,
                            theme::kRadiusMedium);
    // Centres the icon: (34 - 18) / 2 leaves 8 on each side.
    const qreal at = (kMark - kMarkIcon) / 2.0;
    painter.drawPixmap(QPointF(at, at),
                       Icon::pixmap(name, kMarkIcon, theme::colour(theme::kAccent), dpr));
    return pm;
}

QPixmap stepMark(int step, qreal dpr)
{
    constexpr int side = 30;
    QPixmap pm(QSize(side, side) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter painter(&pm);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::primaryGradient(0, side));
    painter.drawEllipse(QRectF(0, 0, side, side));
    painter.setFont(theme::font(theme::kFontBody, QFont::Bold));
    painter.setPen(theme::colour(theme::kTextOnAccent));
    painter.drawText(QRectF(0, 0, side, side), Qt::AlignCenter, QString::number(step));
    return pm;
}

} // namespace

CardHeader::CardHeader(const QString &title, const QString &subtitle, QWidget *parent)
    : QWidget(parent)
    , m_mark(new QLabel(this))
    , m_title(new WrapLabel(this))
    , m_subtitle(new WrapLabel(this))
    , m_actions(new QHBoxLayout)
{
    setObjectName(u"card-header"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(theme::kSpace3);
    m_mark->hide();
    m_mark->setAlignment(Qt::AlignCenter);
    row->addWidget(m_mark, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    for (QLabel *label : {m_title, m_subtitle}) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        texts->addWidget(label);
    }
    theme::applyTextStyle(m_title, theme::TextStyle::Heading);
    theme::applyTextStyle(m_subtitle, theme::TextStyle::Muted);
    // The stretch of 1 gives the texts the spare width, which keeps the actions at the right edge.
    row->addLayout(texts, 1);

    m_actions->setContentsMargins(0, 0, 0, 0);
    m_actions->setSpacing(theme::kSpace2);
    row->addLayout(m_actions);

    setTitle(title);
    setSubtitle(subtitle);
}

void CardHeader::setTitle(const QString &title)
{
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
}

QString CardHeader::title() const
{
    return m_title->text();
}

void CardHeader::setSubtitle(const QString &subtitle)
{
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

QString CardHeader::subtitle() const
{
    return m_subtitle->text();
}

void CardHeader::setIconName(const QString &name)
{
    m_iconName = name;
    // refreshMark tests the step first, so one left over here would hide the new icon.
    m_step = 0;
    refreshMark();
}

void CardHeader::setStep(int step)
{
    m_step = step;
    m_iconName.clear();
    refreshMark();
}

void CardHeader::addAction(QWidget *action)
{
    m_actions->addWidget(action);
}

void CardHeader::refreshMark()
{
    const qreal dpr = devicePixelRatioF();
    // With neither mark set the old pixmap stays in the label, which is then hidden and takes no
    // room in the row.
    if (m_step > 0)
        m_mark->setPixmap(stepMark(m_step, dpr));
    else if (!m_iconName.isEmpty())
        m_mark->setPixmap(iconMark(m_iconName, dpr));
    m_mark->setVisible(m_step > 0 || !m_iconName.isEmpty());
    // The number exists only as painted pixels, so screen readers get it as a name; an icon mark
    // is left unnamed.
    m_mark->setAccessibleName(m_step > 0 ? QString::number(m_step) : QString());
}

} // namespace orv::ui
