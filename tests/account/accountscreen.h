/*
 * Signs in to a running test server and shows one screen over real services, so a test can drive
 * the page and read what lies behind it. The constructor does it all in order: sign-in, language,
 * context, the optional hook, then the page, which is on show when it returns. Connection and
 * unread state come from an object the test sets itself, whose signals tell the page of a change.
 */
#pragma once

#include "core/session/sessionprovider.h"
#include "shell/services/liveupdates.h"
#include "tests/shell/uitest.h"
#include "tests/support/keyboardwalk.h"
#include "tests/support/shellfixture.h"

#include <QtCore/QDir>
#include <QtTest/QTest>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

#include <memory>

// The realtime service as a test sets it: the connection state and an unread set.
class SettableLive final : public orv::LiveUpdates {
public:
    void setConnected(bool connected)
    {
        // The member is set before the signal goes out, so a slot that calls connected() reads the
        // new value. The signal is sent even when the value is the same as before.
        m_connected = connected;
        Q_EMIT connectedChanged(connected);
    }
    void setUnread(QSet<QString> ids)
    {
        m_unread = std::move(ids);
        Q_EMIT unreadJobsChanged();
    }

    [[nodiscard]] bool connected() const override { return m_connected; }
    [[nodiscard]] QSet<QString> unreadJobs() const override { return m_unread; }
    [[nodiscard]] qint64 seen(const QString &, const QString &) const override { return 0; }
    [[nodiscard]] QCoro::Task<void> markSeen(QString, QString, qint64) override { co_return; }
    void sync() override {}

private:
    bool m_connected = false;
    QSet<QString> m_unread;
};

// The services signed in as `email` and one screen of type Page in a window, as the main layout
// hosts screens: inside a scrolling area, padded. `before` runs once signed in, before the page
// is made (a draft to seed, a fault to plant).
template<typename Page>
struct AccountScreen {
    AccountScreen(const ServerProcess &server, const QString &lang, QSize size,
                  const QString &email = seeded::kCredits,
                  const QString &password = seeded::kCreditsPassword,
                  const std::function<void(AccountScreen &)> &before = {})
        : services(server, lang)
    {
        // Waits for the sign-in to finish. A failure ends the whole test program through qFatal,
        // since the hooks and pages that follow need an account.
        const auto done = orvtest::settle(services.session.signIn(email, password, false));
        if (done.failed())
            qFatal("sign-in failed");
        services.i18n.setLang(lang);
        context =
            std::make_unique<orv::ScreenContext>(orv::ScreenContext{services.context(), live});
        if (before)
            before(*this);
        window.setWidgetResizable(true);
        window.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *padding = new QWidget;
        auto *box = new QVBoxLayout(padding);
        box->setContentsMargins(24, 24, 24, 24);
        page = new Page(*context);
        box->addWidget(page);
        window.setWidget(padding);
        window.resize(size);
        window.show();
    }

    // Answers every confirmation with `yes`, counting them.
    void answerConfirmations(bool yes)
    {
        // The answer waits for a zero timer, so it comes after the signal's other receivers have
        // run and not from inside the emission. Call this once per screen: a second call adds a
        // second connection, and each confirmation would count twice.
        QObject::connect(&services.feedback, &orv::FeedbackProvider::confirmationOpened,
                         &services.feedback, [this, yes] {
                             ++confirmations;
                             lastConfirmation = *services.feedback.openConfirmation();
                             QTimer::singleShot(0, &services.feedback,
                                                [this, yes] { services.feedback.answer(yes); });
                         });
    }

    [[nodiscard]] QStringList toastTitles() const
    {
        QStringList titles;
        for (const orv::Toast &toast : services.feedback.toasts())
            titles << toast.title;
        return titles;
    }

    // The whole page, however long, as a picture under <build>/screenshots/account/.
    bool shoot(const QString &name)
    {
        QDir().mkpath(QStringLiteral("screenshots/account"));
        for (int round = 0; round < 10; ++round)
            QCoreApplication::processEvents();
        QWidget *shown = window.widget();
        // With a viewport 800 high and a page that asks for 3000, the page is resized to 3000 and
        // the picture holds its top 2600.
        const QSize full(window.viewport()->width(),
                         qMax(window.viewport()->height(), shown->sizeHint().height()));
        shown->resize(full);
        for (int round = 0; round < 5; ++round)
            QCoreApplication::processEvents();
        return shown->grab(QRect(QPoint(), QSize(full.width(), qMin(full.height(), 2600))))
            .toImage()
            .save(QStringLiteral("screenshots/account/") + name + QStringLiteral(".png"));
    }

    // Members are destroyed from the last to the first, so the window takes the page down before
    // the context, `live` and the services it uses. Keep this order.
    orvtest::ShellServices services;
    SettableLive live;
    std::unique_ptr<orv::ScreenContext> context;
    QScrollArea window;
    // Owned by the padding widget inside `window`; never delete it here.
    Page *page = nullptr;
    int confirmations = 0;
    orv::ConfirmRequest lastConfirmation;
};
