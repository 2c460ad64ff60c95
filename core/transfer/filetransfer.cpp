#include "core/transfer/filetransfer.h"

#include "core/api/apiclient.h"
#include "core/api/replyhelpers.h"
#include "core/api/replylimits.h"
#include "core/storage/preferencestore.h"
#include "core/transfer/downloadheaders.h"
#include "core/transfer/savebridge.h"
#include "core/transfer/streamhasher.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>
#include <QtNetwork/QNetworkAccessManager>

#include <qcoro/qcoronetworkreply.h>

#include <algorithm>
#include <array>
#include <cmath>

using namespace Qt::StringLiterals;

namespace orv {

using detail::ReplyPtr;

namespace {

struct Signature {
    QLatin1StringView extension;
    QByteArray bytes;
};

const std::array<Signature, 6> &archiveSignatures()
{
    static const std::array<Signature, 6> signatures{{
        {"zip"_L1, QByteArray::fromHex("504B0304")},
        {"zip"_L1, QByteArray::fromHex("504B0506")},
        {"zip"_L1, QByteArray::fromHex("504B0708")},
        {"rar"_L1, QByteArray::fromHex("526172211A0700")},
        {"rar"_L1, QByteArray::fromHex("526172211A070100")},
        {"7z"_L1, QByteArray::fromHex("377ABCAF271C")},
    }};
    return signatures;
}

ApiError transferCancelled()
{
    return {u"cancelled"_s, QString::fromUtf16(apimessages::kTransferCancelled), 0};
}

ApiError transferInterrupted()
{
    return {u"network"_s, QString::fromUtf16(apimessages::kTransferInterrupted), 0};
}

// The most a download may hold: the upload limit, or less when the file's record gives its size
// (0 when unknown).
qint64 downloadLimit(qint64 knownSize)
{
    return knownSize > 0 ? std::min(knownSize, kMaxUploadBytes) : kMaxUploadBytes;
}

QJsonObject objectOrEmpty(const QByteArray &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    return document.isObject() ? document.object() : QJsonObject();
}

// Whether a stored file's record can name the file later: its `id` is a non-empty text or a
// whole number (read as FileRef::fromJson reads it).
bool namesAFile(const QJsonObject &record)
{
    const QJsonValue id = record.value("id"_L1);
    if (id.isString())
        return !id.toString().isEmpty();
    return id.isDouble() && std::isfinite(id.toDouble()) && id.toDouble() == double(id.toInteger());
}

} // namespace

FileRef FileRef::fromJson(const QJsonObject &json)
{
    const QJsonValue id = json.value("id"_L1);
    return {id.isDouble() ? QString::number(id.toInteger()) : id.toString(),
            json.value("name"_L1).toString(), json.value("size"_L1).toInteger(),
            json.value("sha256"_L1).toString()};
}

LocalFile LocalFile::fromPath(const QString &path)
{
    const QFileInfo info(path);
    const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
    return {info.absoluteFilePath(), info.fileName(), info.size(),
            modified.isValid() ? modified.toMSecsSinceEpoch() : 0};
}

std::optional<QString> checkUploadFile(const LocalFile &file)
{
    if (file.size > kMaxUploadBytes)
        return u"file_too_large"_s;
    // A file that cannot be opened now would only fail later, half-way through a submission, as
    // a network error: refuse it while the user can still see which file it is.
    QFile content(file.path);
    if (!QFileInfo(file.path).isFile() || !content.open(QIODevice::ReadOnly))
        return u"file_unreadable"_s;
    if (file.size <= kMaxAnyTypeBytes)
        return std::nullopt;

    const QString lower = file.name.toLower();
    const qsizetype dot = lower.lastIndexOf(u'.');
    const QString extension = dot < 0 ? lower : lower.mid(dot + 1);
    char head[8];
    const qint64 read = content.read(head, sizeof head);
    if (read < 0)
        return u"file_unreadable"_s;
    const QByteArray start = QByteArray::fromRawData(head, read);
    for (const Signature &signature : archiveSignatures()) {
        if (extension == signature.extension && start.startsWith(signature.bytes))
            return std::nullopt;
    }
    return u"archive_required"_s;
}

ApiError uploadRefusal(const QString &code)
{
    const char16_t *message = code == u"file_too_large"_s     ? apimessages::kFileTooLarge
                              : code == u"archive_required"_s ? apimessages::kArchiveRequired
                              : code == u"file_unreadable"_s  ? apimessages::kFileUnreadable
                                                              : nullptr;
    return {code, message ? QString::fromUtf16(message) : code, 0};
}

QString suggestedFileName(const QString &name)
{
    const qsizetype cut = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    QString last = name.mid(cut + 1);
    // Control characters (a line break, an escape) have no business in a file name, and the
    // invisible format characters (a right-to-left override) can disguise its extension.
    for (QChar &c : last) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            c = u'_';
    }
    if (last.isEmpty() || last == u"."_s || last == u".."_s)
        return u"download"_s;
    // Windows reserves the device names whatever the extension ("nul.txt" is the null device).
    static const QRegularExpression reserved(u"^(con|prn|aux|nul|com[1-9]|lpt[1-9])(\\..*)?$"_s,
                                             QRegularExpression::CaseInsensitiveOption);
    if (reserved.match(last).hasMatch())
        last.prepend(u'_');
    return last;
}

FileTransfer::FileTransfer(ApiClient &api, SaveBridge &bridge, const PreferenceStore &prefs,
                           QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_bridge(bridge)
    , m_prefs(prefs)
{
}

QCoro::Task<QString> FileTransfer::requireToken()
{
    const std::optional<QString> token = co_await m_api.getAccessToken();
    if (!token) {
        m_api.notifySignedOut();
        throw ApiClient::sessionExpired();
    }
    co_return *token;
}

QCoro::Task<QJsonObject> FileTransfer::uploadFile(LocalFile file, QString kind,
                                                  ProgressListener progress,
                                                  QPointer<AbortSignal> signal)
{
    const QString token = co_await requireToken();
    if (signal && signal->isAborted())
        throw transferCancelled();

    const QUrl url =
        m_api.apiUrl(u"/files?kind="_s + QString::fromLatin1(QUrl::toPercentEncoding(kind))
                     + u"&name="_s + QString::fromLatin1(QUrl::toPercentEncoding(file.name)));
    // The body is read from disk as it is sent: never the whole file in memory. Qt's network
    // thread may still touch the device just after an abort, so the file lives as long as the
    // reply does (it becomes the reply's child below).
    auto content = std::make_unique<QFile>(file.path);
    if (!content->open(QIODevice::ReadOnly))
        throw transferInterrupted();

    QNetworkRequest request = ApiClient::baseRequest(url);
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/octet-stream"_s);
    request.setHeader(QNetworkRequest::ContentLengthHeader, content->size());
    const ReplyPtr reply(m_api.network().post(request, content.get()));
    content.release()->setParent(reply.get());
    if (progress) {
        // Qt reports (0, 0) once more when the body is out; the fraction must never go back.
        connect(reply.get(), &QNetworkReply::uploadProgress, this,
                [&progress, reported = 0.0](qint64 sent, qint64 total) mutable {
                    const double fraction = total > 0 ? double(sent) / double(total) : 0.0;
                    if (fraction < reported)
                        return;
                    reported = fraction;
                    progress(fraction);
                });
    }
    if (signal)
        connect(signal, &AbortSignal::aborted, reply.get(), &QNetworkReply::abort);
    ReplyLimits limits(*reply, ApiClient::kMaxAnswerBytes);
    co_await reply.get();

    const int status = detail::statusOf(*reply);
    if (signal && signal->isAborted() && reply->error() == QNetworkReply::OperationCanceledError)
        throw transferCancelled();
    if (status == 0 && reply->error() == QNetworkReply::SslHandshakeFailedError)
        throw ApiClient::certificateError();
    if (status == 0 || limits.wasCut())
        throw transferInterrupted();

    const QJsonObject body = objectOrEmpty(limits.takeBody());
    if (status >= 200 && status <= 299) {
        // Without an id the file could not be named in the request: reporting it as uploaded
        // would send the request with a hole where the file should be.
        if (!namesAFile(body))
            throw DecodeError();
        if (progress)
            progress(1.0);
        co_return body;
    }
    if (status == 401)
        m_api.dropTokens();
    QString code = body.value("code"_L1).toString();
    if (code.isEmpty())
        code = status == 413 ? u"file_too_large"_s : u"network"_s;
    const QJsonValue message = body.value("message"_L1);
    throw ApiError(code,
                   message.isString() ? message.toString() : apimessages::uploadIncomplete(status),
                   status);
}

QCoro::Task<bool> FileTransfer::downloadPath(QString path, QString name, QString expectedSha256,
                                             ProgressListener progress,
                                             QPointer<AbortSignal> signal)
{
    const bool saved = co_await download(std::move(path), std::move(name),
                                         std::move(expectedSha256), 0, std::move(progress), signal);
    co_return saved;
}

QCoro::Task<bool> FileTransfer::downloadFile(FileRef file, ProgressListener progress,
                                             QPointer<AbortSignal> signal)
{
    const bool saved = co_await download(u"/files/"_s + file.id, file.name, file.sha256, file.size,
                                         std::move(progress), signal);
    co_return saved;
}

QCoro::Task<bool> FileTransfer::download(QString path, QString name, QString expectedSha256,
                                         qint64 knownSize, ProgressListener progress,
                                         QPointer<AbortSignal> signal)
{
    const QString token = co_await requireToken();
    if (signal && signal->isAborted())
        throw transferCancelled();

    QNetworkRequest request = ApiClient::baseRequest(m_api.apiUrl(path));
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    const ReplyPtr reply(m_api.network().get(request));
    // Taken as it arrives: a small read-ahead keeps a flood from piling up in the network thread.
    reply->setReadBufferSize(ReplyLimits::kReadAheadBytes);

    StreamHasher hasher;
    QByteArray bytes;
    qint64 expectedSize = 0;
    // No stored file is larger than an upload may be, nor than its record or its answer says.
    qint64 limit = downloadLimit(knownSize);
    bool answered = false;
    bool tooLarge = false;
    const auto cut = [&] {
        tooLarge = true;
        reply->abort();
    };
    connect(reply.get(), &QNetworkReply::metaDataChanged, this, [&] {
        const int status = detail::statusOf(*reply);
        answered = status != 0;
        expectedSize = announcedLength(reply->rawHeader("Content-Length"));
        // A refusal is an API answer, whatever size the file has.
        limit =
            status >= 200 && status <= 299 ? downloadLimit(knownSize) : ApiClient::kMaxAnswerBytes;
        if (expectedSize > limit) {
            cut();
            return;
        }
        if (expectedSize > 0)
            limit = expectedSize;
        bytes.reserve(expectedSize);
    });
    connect(reply.get(), &QNetworkReply::readyRead, this, [&] {
        if (tooLarge)
            return;
        if (bytes.size() + reply->bytesAvailable() > limit) {
            cut();
            return;
        }
        const QByteArray piece = reply->readAll();
        hasher.add(piece);
        bytes.append(piece);
        if (progress)
            progress(expectedSize > 0 ? std::min(1.0, double(bytes.size()) / double(expectedSize))
                                      : 0.0);
    });
    if (signal)
        connect(signal, &AbortSignal::aborted, reply.get(), &QNetworkReply::abort);
    co_await reply.get();

    if (tooLarge)
        throw ApiClient::networkError();
    const int status = detail::statusOf(*reply);
    const bool cancelled = signal && signal->isAborted();
    if (status == 0 || !answered) {
        if (cancelled)
            throw transferCancelled();
        throw ApiClient::noAnswerError(*reply);
    }
    if (cancelled)
        throw CancelledError();
    const QByteArray rest = reply->readAll();
    if (bytes.size() + rest.size() > limit)
        throw ApiClient::networkError();
    hasher.add(rest);
    bytes.append(rest);
    if (status < 200 || status > 299)
        throw ApiClient::errorFromResponse(status, bytes);
    // A body cut short must never pass for the whole file, checked or not.
    if (reply->error() != QNetworkReply::NoError
        || (expectedSize > 0 && bytes.size() != expectedSize)) {
        throw transferInterrupted();
    }

    const QString expected = expectedDigest(expectedSha256, reply->rawHeader("X-Checksum-Sha256"));
    if (!expected.isEmpty() && QString::fromLatin1(hasher.finishHex()) != expected)
        throw ApiError(u"checksum"_s, QString::fromUtf16(apimessages::kChecksum), 0);

    if (progress)
        progress(1.0);
    const bool saved = co_await saveFile(std::move(bytes), name);
    co_return saved;
}

QCoro::Task<bool> FileTransfer::saveFile(QByteArray bytes, QString name)
{
    const QString title = m_prefs.get().language == u"en"_s ? u"Save file"_s : u"Salva file"_s;
    const QByteArray nameHeader = QUrl::toPercentEncoding(suggestedFileName(name));
    const QByteArray titleHeader = QUrl::toPercentEncoding(title);
    const std::optional<QString> path =
        co_await m_bridge.saveDownload(std::move(bytes), nameHeader, titleHeader);
    co_return path.has_value();
}

} // namespace orv
