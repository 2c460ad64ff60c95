/*
 * Builds a card with an icon, a message and two buttons, whose clicks are passed to the session in
 * the shared context. The widgets are created without words and retranslate() fills them, so the
 * label and both buttons must exist before the binding at the end of the constructor. The screen
 * does not hide itself after a click; it only starts the session's work.
 */
#include "shell/screens/offlinescreen.h"

#include "core/api/apiclient.h"
#include "core/async/detached.h"
#include "core/i18n/i18nprovider.h"
#include "core/session/sessionprovider.h"
#include "shell/shellcontext.h"
#include "shell/ui/button.h"
#include "shell/ui/card.h"
#include "shell/ui/icon.h"
#include "shell/ui/livetexts.h"
#include "shell/ui/theme.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

using namespace Qt::StringLiterals;

namespace orv {

OfflineScreen::OfflineScreen(ShellContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    setObjectName(u"offline"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(theme::kSpace4, theme::kSpace4, theme::kSpace4, theme::kSpace4);
    outer->addStretch(1);
    auto *card = new ui::Card(this);
    card->setMaximumWidth(440);
    outer->addWidget(card, 0, Qt::AlignHCenter);
    // Twice the stretch below as above puts the card a little over the middle: of 300 spare
    // pixels, 100 go above it and 200 below.
    outer->addStretch(2);

    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(theme::kSpace8, theme::kSpace8, theme::kSpace8, theme::kSpace6);
    column->setSpacing(theme::kSpace4);
    auto *icon = new QLabel(card);
    // The pixel ratio goes along because 40 logical pixels cover 80 device pixels on a display
    // scaled by 2.
    icon->setPixmap(
        ui::Icon::pixmap(u"warning"_s, 40, theme::colour(theme::kWarning), devicePixelRatioF()));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    m_text = new QLabel(card);
    m_text->setObjectName(u"offline-text"_s);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignCenter);
    theme::applyTextStyle(m_text, theme::TextStyle::Body);
    column->addWidget(m_text);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(theme::kSpace3);
    buttons->addStretch(1);
    m_signOut = new ui::Button({}, ui::Button::Variant::Secondary, card);
    m_signOut->setObjectName(u"sign-out"_s);
    m_retry = new ui::Button({}, ui::Button::Variant::Primary, card);
    m_retry->setObjectName(u"retry"_s);
    m_retry->setIconName(u"refresh"_s);
    buttons->addWidget(m_signOut);
    buttons->addWidget(m_retry);
    buttons->addStretch(1);
    column->addSpacing(theme::kSpace2);
    column->addLayout(buttons);

    connect(m_retry, &QAbstractButton::clicked, this, [this] { m_context.session.retry(); });
    // A click handler cannot wait for the sign-out task, so the task is handed to runDetached.
    connect(m_signOut, &QAbstractButton::clicked, this,
            [this] { runDetached(m_context.session.signOut()); });
    // Drawn now and again in every new language.
    (new ui::LiveTexts(m_context.i18n, this))->bind(this, u"texts"_s, [this] { retranslate(); });
}

QString OfflineScreen::text() const
{
    return m_text->text();
}

void OfflineScreen::retranslate()
{
    const I18nProvider &i18n = m_context.i18n;
    // ErrorInfo::from takes an exception pointer, so the error is wrapped without being thrown,
    // and its text comes from the same i18n.error lookup that other ErrorInfo values can use.
    const ErrorInfo network = ErrorInfo::from(std::make_exception_ptr(ApiClient::networkError()));
    m_text->setText(i18n.error(network));
    m_signOut->setText(i18n.t(u"nav.signOut"_s));
    m_retry->setText(i18n.t(u"common.retry"_s));
}

} // namespace orv
