/*
 * Lays out a spinner and a label in a centred row, with setText keeping the label, its visibility
 * and the accessible name in step.
 */
#include "shell/ui/loadingpanel.h"

#include "shell/ui/plainlabel.h"
#include "shell/ui/spinner.h"
#include "shell/ui/theme.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

using namespace Qt::StringLiterals;

namespace orv::ui {

LoadingPanel::LoadingPanel(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_spinner(new Spinner(18, this))
    , m_text(new PlainLabel(this))
{
    setObjectName(u"loading"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(theme::kSpace6, theme::kSpace8, theme::kSpace6, theme::kSpace8);
    row->setSpacing(theme::kSpace3);
    // Pairs with the equal stretch at the end: 120 spare pixels become 60 on either side.
    row->addStretch(1);
    row->addWidget(m_spinner, 0, Qt::AlignVCenter);
    m_text->setTextFormat(Qt::PlainText);
    theme::applyTextStyle(m_text, theme::TextStyle::Muted);
    row->addWidget(m_text, 0, Qt::AlignVCenter);
    row->addStretch(1);
    setText(text);
}

void LoadingPanel::setText(const QString &text)
{
    m_text->setText(text);
    // A hidden label takes no room in the layout, so the spinner is centred alone when there is no
    // text.
    m_text->setVisible(!text.isEmpty());
    setAccessibleName(text);
}

QString LoadingPanel::text() const
{
    return m_text->text();
}

} // namespace orv::ui
