/*
 * Puts a file drop area into a numbered card and binds the card's title and the area's rules to
 * translations.
 */
#include "requests/widgets/filesstep.h"

#include "core/i18n/i18nprovider.h"
#include "requests/widgets/filedroparea.h"
#include "requests/widgets/stepcard.h"
#include "shell/shellcontext.h"
#include "shell/ui/livetexts.h"

#include <QtWidgets/QBoxLayout>

using namespace Qt::StringLiterals;

namespace orv {

FilesStep::FilesStep(ShellContext &context, QWidget *parent)
    : QWidget(parent)
    , m_card(new StepCard(4, this))
    , m_area(new FileDropArea(context))
{
    setObjectName(u"files-step"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_card);
    m_card->contentLayout()->addWidget(m_area);

    // Each lambda looks its string up when it runs instead of holding a translated one, so running
    // it again after a language change gives the new text.
    auto *texts = new ui::LiveTexts(context.i18n, this);
    texts->bind(m_card, u"title"_s,
                [this, &context] { m_card->setTitle(context.i18n.t(u"wiz.filesTitle"_s)); });
    texts->bind(m_area, u"rules"_s,
                [this, &context] { m_area->setRules(context.i18n.t(u"wiz.fileRules"_s)); });
}

} // namespace orv
