/*
 * Centres the logo mark and the wordmark between two equal stretches and ties the pulsing to
 * visibility. It starts in the show event and stops in the hide event, so the mark is not left
 * pulsing while the screen is hidden.
 */
#include "shell/screens/splashscreen.h"

#include "shell/ui/logo.h"
#include "shell/ui/theme.h"

#include <QtWidgets/QBoxLayout>

using namespace Qt::StringLiterals;

namespace orv {

SplashScreen::SplashScreen(QWidget *parent)
    : QWidget(parent)
    , m_mark(new ui::LogoMark(72, this))
{
    setObjectName(u"splash"_s);
    auto *column = new QVBoxLayout(this);
    column->setSpacing(theme::kSpace5);
    column->addStretch(1);
    column->addWidget(m_mark, 0, Qt::AlignHCenter);
    column->addWidget(new ui::Wordmark(22, this), 0, Qt::AlignHCenter);
    column->addStretch(1);
}

void SplashScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_mark->setPulsing(true);
}

void SplashScreen::hideEvent(QHideEvent *event)
{
    m_mark->setPulsing(false);
    QWidget::hideEvent(event);
}

} // namespace orv
