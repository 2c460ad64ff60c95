#pragma once

#include "core/api/apiclient.h"
#include "core/storage/localstate.h"
#include "core/transfer/savebridge.h"
#include "tests/core/memoryvault.h"
#include "tests/devserver/serverclient.h"

#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

#include <memory>

namespace orvtest {

// A network manager that remembers every request it sends ("GET /api/me") and knows whether
// any of their replies is still running.
class RecordingNetwork final : public QNetworkAccessManager {
public:
    QStringList sent;

    [[nodiscard]] int count(const QString &line) const { return int(sent.count(line)); }
    [[nodiscard]] bool pending() const { return pendingCount() > 0; }
    [[nodiscard]] int pendingCount() const
    {
        int count = 0;
        for (const QPointer<QNetworkReply> &reply : m_replies) {
            if (reply && !reply->isFinished())
                ++count;
        }
        return count;
    }

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request,
                                 QIODevice *body) override
    {
        QByteArray verb = request.attribute(QNetworkRequest::CustomVerbAttribute).toByteArray();
        if (verb.isEmpty()) {
            switch (op) {
            case GetOperation:
                verb = "GET";
                break;
            case PostOperation:
                verb = "POST";
                break;
            case PutOperation:
                verb = "PUT";
                break;
            case DeleteOperation:
                verb = "DELETE";
                break;
            default:
                verb = "?";
                break;
            }
        }
        sent << QString::fromLatin1(verb) + u' ' + request.url().path();
        QNetworkReply *reply = QNetworkAccessManager::createRequest(op, request, body);
        m_replies.removeIf([](const QPointer<QNetworkReply> &old) { return old.isNull(); });
        m_replies << reply;
        return reply;
    }

private:
    QList<QPointer<QNetworkReply>> m_replies;
};

// Remembers what it was asked to save instead of showing a dialog.
class RecordingSaveBridge final : public orv::SaveBridge {
public:
    bool cancel = false;
    int calls = 0;
    QByteArray payload;
    QByteArray fileNameHeader;
    QByteArray titleHeader;

    QCoro::Task<std::optional<QString>> saveDownload(QByteArray bytes, QByteArray name,
                                                     QByteArray title) override
    {
        ++calls;
        payload = std::move(bytes);
        fileNameHeader = std::move(name);
        titleHeader = std::move(title);
        if (cancel)
            co_return std::nullopt;
        co_return QStringLiteral("/saved/") + QString::fromUtf8(fileNameHeader);
    }
};

// One client (state, network, API client) pointed at a local server.
struct Client {
    // `vault`: the credential store, shared with another LocalState on `dir` to play a second
    // running copy. `askVaultAtStart` false loads the tokens the way the program starts
    // (`loadKept`: the credential store is asked only when it holds kept tokens).
    explicit Client(
        const ServerProcess &server,
        std::shared_ptr<MemoryVault::Shared> vault = std::make_shared<MemoryVault::Shared>(),
        bool askVaultAtStart = true)
        : state(dir.path(), std::make_unique<MemoryVault>(std::move(vault)), QStringLiteral("it"))
        , api(network, state.tokens(), state.prefs())
    {
        if (askVaultAtStart)
            QCoro::waitFor(state.tokens().load());
        else
            QCoro::waitFor(state.tokens().loadKept());
        orv::PreferencesPatch patch;
        patch.server = server.url(QString()).toString(QUrl::StripTrailingSlash);
        state.prefs().set(patch);
        api.setSignedOutHandler([this] { ++signedOut; });
    }

    // Stores `tokens` as a kept sign-in, optionally with another expiry.
    void signIn(QJsonObject tokens, std::optional<qint64> expiresInSeconds = std::nullopt)
    {
        if (expiresInSeconds) {
            tokens.insert(QStringLiteral("expiresAt"), QDateTime::currentDateTimeUtc()
                                                           .addSecs(*expiresInSeconds)
                                                           .toString(Qt::ISODateWithMs));
        }
        state.tokens().start(tokens, true);
    }

    // Requests still in flight end as cancelled while the fixture is whole (see shutDown).
    ~Client() { api.shutDown(); }
    Client(const Client &) = delete;
    Client &operator=(const Client &) = delete;

    [[nodiscard]] QString accessToken() const
    {
        const auto record = const_cast<orv::LocalState &>(state).tokens().get();
        return record ? record->value(QLatin1String("accessToken")).toString() : QString();
    }

    QTemporaryDir dir;
    orv::LocalState state;
    RecordingNetwork network;
    orv::ApiClient api;
    int signedOut = 0;
};

} // namespace orvtest
