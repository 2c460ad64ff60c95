#pragma once

#include "core/api/apiclient.h"
#include "core/i18n/i18nprovider.h"
#include "core/query/querycache.h"
#include "core/session/sessionprovider.h"
#include "core/transfer/filetransfer.h"
#include "host/bridge/savedownload.h"
#include "host/hostdesktop.h"
#include "shell/feedback/feedbackprovider.h"
#include "shell/navigation.h"
#include "shell/shellcontext.h"

#include <QtNetwork/QNetworkAccessManager>

#include <qcoro/qcorotask.h>

#include <memory>

namespace orv {

class LocalState;
class Clock;

// The client's services, made in their start-up order: the network and API client on the loaded
// preferences, then the query cache, the catalogue, navigation, feedback and the session; file
// transfer and the desktop services beside them. `start`
// loads the tokens and starts the session; until it has finished nobody may read the session.
// The first write the persistent store refuses shows one error toast for the run.
// UI thread only; `state` outlives it.
class ClientServices final {
public:
    explicit ClientServices(LocalState &state, const QString &startAddress = QStringLiteral("/"));
    ~ClientServices();

    ClientServices(const ClientServices &) = delete;
    ClientServices &operator=(const ClientServices &) = delete;

    [[nodiscard]] QCoro::Task<void> start();
    [[nodiscard]] ShellContext &context() { return m_context; }

private:
    LocalState &m_state;
    QNetworkAccessManager m_network;
    ApiClient m_api;
    std::shared_ptr<Clock> m_clock;
    QueryCache m_cache;
    I18nProvider m_i18n;
    Navigation m_navigation;
    FeedbackProvider m_feedback;
    SessionProvider m_session;
    SaveDownloadCommand m_save;
    FileTransfer m_transfer;
    HostDesktop m_desktop;
    ShellContext m_context;
    QMetaObject::Connection m_writeFailed;
};

} // namespace orv
