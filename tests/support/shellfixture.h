#pragma once

#include "core/i18n/i18nprovider.h"
#include "core/query/querycache.h"
#include "core/session/sessionprovider.h"
#include "core/time/clock.h"
#include "core/transfer/filetransfer.h"
#include "shell/feedback/feedbackprovider.h"
#include "shell/navigation.h"
#include "shell/shellcontext.h"
#include "tests/support/clientfixture.h"
#include "tests/support/recordingdesktop.h"
#include "tests/support/settle.h"

#include <memory>

namespace orvtest {

// The client's services in their start-up order, pointed at a local server (or at none), for
// tests of screens and of the shell. The session is started unless `startSession` is false (to
// store tokens first); `lang` is the interface language; `vault` the credential store, asked at
// start unless `askVaultAtStart` is false (see `Client`).
struct ShellServices {
    explicit ShellServices(
        const ServerProcess &server, const QString &lang = QStringLiteral("it"),
        std::shared_ptr<orv::Clock> clockIn = {}, bool startSession = true,
        std::shared_ptr<MemoryVault::Shared> vault = std::make_shared<MemoryVault::Shared>(),
        bool askVaultAtStart = true)
        : client(server, std::move(vault), askVaultAtStart)
        , clock(clockIn ? std::move(clockIn) : std::make_shared<orv::SystemClock>())
        , cache(clock)
        , i18n(client.state.prefs())
        , navigation(QStringLiteral("/"))
        , feedback(*clock)
        , session(cache, client.api, client.state.tokens(), client.state.prefs())
        , transfer(client.api, saves, client.state.prefs())
    {
        i18n.setLang(lang);
        if (startSession)
            session.start();
    }

    // As the program's services do: an open question is declined and requests in flight end
    // as cancelled while every service is still alive.
    ~ShellServices()
    {
        feedback.answer(false);
        client.api.shutDown();
    }
    ShellServices(const ShellServices &) = delete;
    ShellServices &operator=(const ShellServices &) = delete;

    [[nodiscard]] orv::ShellContext context()
    {
        return orv::ShellContext{client.state, client.state.prefs(), client.api, *clock,  cache,
                                 i18n,         navigation,           feedback,   session, transfer,
                                 desktop};
    }

    Client client;
    std::shared_ptr<orv::Clock> clock;
    orv::QueryCache cache;
    orv::I18nProvider i18n;
    orv::Navigation navigation;
    orv::FeedbackProvider feedback;
    orv::SessionProvider session;
    RecordingSaveBridge saves;
    orv::FileTransfer transfer;
    RecordingDesktop desktop;
};

} // namespace orvtest
