/*
 * Builds one card that serves two cases, told apart by whether the headline key is empty. The
 * constructor first creates and lays out the labels and the button without words, then gives them
 * their texts through LiveTexts, and the button leads to the dashboard through the shared
 * navigation. The context is kept by reference, so it must outlive the page.
 */
#include "shell/screens/notfoundpage.h"

#include "core/i18n/i18nprovider.h"
#include "shell/navigation.h"
#include "shell/shellcontext.h"
#include "shell/ui/button.h"
#include "shell/ui/card.h"
#include "shell/ui/livetexts.h"
#include "shell/ui/theme.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

using namespace Qt::StringLiterals;

namespace orv {

NotFoundPage::NotFoundPage(ShellContext &context, const QString &headlineKey, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_headlineKey(headlineKey)
{
    setObjectName(headlineKey.isEmpty() ? u"not-found"_s : u"placeholder"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, theme::kSpace8, 0, 0);
    auto *card = new ui::Card(this);
    card->setMaximumWidth(520);
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch(1);

    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(theme::kSpace8, theme::kSpace8, theme::kSpace8, theme::kSpace8);
    column->setSpacing(theme::kSpace3);
    m_headline = new QLabel(card);
    m_headline->setObjectName(u"headline"_s);
    // Plain text stops QLabel from guessing the format and reading a text with tags as markup.
    m_headline->setTextFormat(Qt::PlainText);
    m_headline->setAlignment(Qt::AlignCenter);
    // The size 64 is for the three digits of "404"; a screen's name takes the display size
    // instead.
    m_headline->setFont(theme::font(headlineKey.isEmpty() ? 64 : theme::kFontDisplay, QFont::Bold));
    theme::setTextColour(m_headline, theme::kAccent);
    m_title = new QLabel(card);
    m_title->setObjectName(u"title"_s);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    theme::applyTextStyle(m_title, theme::TextStyle::Heading);
    m_text = new QLabel(card);
    m_text->setObjectName(u"text"_s);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    theme::applyTextStyle(m_text, theme::TextStyle::Muted);
    m_home = new ui::Button({}, ui::Button::Variant::Secondary, card);
    m_home->setObjectName(u"home"_s);
    m_home->setIconName(u"home"_s);
    column->addWidget(m_headline);
    column->addWidget(m_title);
    column->addWidget(m_text);
    column->addSpacing(theme::kSpace3);
    column->addWidget(m_home, 0, Qt::AlignHCenter);

    // go() adds a history entry, so back() from the dashboard returns to the address that showed
    // this page.
    connect(m_home, &QAbstractButton::clicked, this,
            [this] { m_context.navigation.go(u"/dashboard"_s); });

    auto *texts = new ui::LiveTexts(context.i18n, this);
    // "404" is the same in each language, so it is set once and needs no catalogue key.
    if (m_headlineKey.isEmpty())
        m_headline->setText(u"404"_s);
    else
        texts->text(m_headline, m_headlineKey);
    texts->text(m_title, u"notfound.title"_s);
    texts->text(m_text, u"notfound.text"_s);
    texts->text(m_home, u"notfound.home"_s);
}

} // namespace orv
