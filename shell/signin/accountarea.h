#pragma once

#include "shell/routes.h"

#include <QtWidgets/QWidget>

namespace orv {

class AccountLayout;
class AccountPage;
struct ShellContext;

// What the shell shows while the current address is an account screen (/signin, /signup,
// /verify, /recover, /reset) and nobody is signed in: the account layout with one screen in it.
//
// showScreen builds a fresh screen every time, so a form always starts from its starting values,
// read from the current address's query and from the record of the navigation that led here; the
// previous screen is replaced. The shell calls it on every navigation while the route is an
// account screen; screens that are not account screens are ignored. The screens navigate with
// `navigation.go`. The context's services must outlive the area. UI thread only.
class AccountArea final : public QWidget {
    Q_OBJECT

public:
    explicit AccountArea(ShellContext &context, QWidget *parent = nullptr);

    void showScreen(Screen screen);

    [[nodiscard]] AccountPage *page() const;
    [[nodiscard]] AccountLayout *accountLayout() const { return m_layout; }

    [[nodiscard]] static bool isAccountScreen(Screen screen);

private:
    [[nodiscard]] AccountPage *build(Screen screen);

    ShellContext &m_context;
    AccountLayout *m_layout;
};

} // namespace orv
