/*
 * Chooses the page class for an account screen and hands a new page to the layout. The area keeps
 * no page pointer of its own, so page() asks the layout for it.
 */
#include "shell/signin/accountarea.h"

#include "shell/shellcontext.h"
#include "shell/signin/accountlayout.h"
#include "shell/signin/recoverpage.h"
#include "shell/signin/registerpage.h"
#include "shell/signin/resetpage.h"
#include "shell/signin/signinpage.h"
#include "shell/signin/verifypage.h"

#include <QtWidgets/QBoxLayout>

using namespace Qt::StringLiterals;

namespace orv {

AccountArea::AccountArea(ShellContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_layout(new AccountLayout(context.i18n, this))
{
    setObjectName(u"account-area"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_layout);
}

// Keep this list in step with build: a screen missing here is ignored by showScreen, one missing
// there appears as the sign-in page.
bool AccountArea::isAccountScreen(Screen screen)
{
    switch (screen) {
    case Screen::SignIn:
    case Screen::SignUp:
    case Screen::Verify:
    case Screen::Recover:
    case Screen::Reset:
        return true;
    default:
        return false;
    }
}

void AccountArea::showScreen(Screen screen)
{
    // Without this check, build's default would answer NotFound with a sign-in page.
    if (!isAccountScreen(screen))
        return;
    // The page focuses its first field when it is shown.
    m_layout->setPage(build(screen));
}

AccountPage *AccountArea::page() const
{
    // Null until the first showScreen has set a page.
    return qobject_cast<AccountPage *>(m_layout->page());
}

// Pages are made without a parent; the layout's column adopts them in setPage.
AccountPage *AccountArea::build(Screen screen)
{
    switch (screen) {
    case Screen::SignUp:
        return new RegisterPage(m_context);
    case Screen::Verify:
        return new VerifyPage(m_context);
    case Screen::Recover:
        return new RecoverPage(m_context);
    case Screen::Reset:
        return new ResetPage(m_context);
    default:
        return new SignInPage(m_context);
    }
}

} // namespace orv
