/*
 * Serves uploads and downloads over HTTP, with the bytes and their metadata held by the file store
 * inside the shared ServerState. An upload passes checks on kind, name, size and archive signature
 * before anything is stored, then answers 201 with the file reference. A download looks the file
 * up, settles whether the caller may have it, and then reads the bytes. Both handlers use the
 * caller's account directly, so their routes must stay signed-in.
 */
#include "filesapi.h"

#include "serverstate.h"

#include <QtCore/QUrl>

using namespace Qt::StringLiterals;

namespace orvdev {

FilesApi::FilesApi(ServerState &state)
    : m_state(state)
{
}

void FilesApi::addRoutes(Router &router)
{
    const auto bind = [this](auto handler) { return memberHandler(this, handler); };
    router.add("POST"_ba, u"/api/files"_s, Access::SignedIn, bind(&FilesApi::upload));
    router.add("GET"_ba, u"/api/files/{id}"_s, Access::SignedIn, bind(&FilesApi::download));
}

bool FilesApi::isSignedArchive(const QString &name, const QByteArray &bytes)
{
    const QString lower = name.toLower();
    // Without a dot lastIndexOf gives -1 and mid(0) keeps the whole name, so "Map.ZIP" yields
    // "zip" and so does a file named just "zip".
    const QString extension = lower.mid(lower.lastIndexOf(u'.') + 1);
    QList<QByteArray> signatures;
    if (extension == u"zip"_s)
        signatures = {"PK\x03\x04"_ba, "PK\x05\x06"_ba, "PK\x07\x08"_ba};
    else if (extension == u"rar"_s)
        signatures = {"Rar!\x1a\x07\x00"_ba, "Rar!\x1a\x07\x01\x00"_ba};
    else if (extension == u"7z"_s)
        signatures = {"7z\xbc\xaf\x27\x1c"_ba};
    // Another extension leaves the list empty, so the answer is false whatever the bytes are.
    for (const QByteArray &signature : signatures) {
        if (bytes.startsWith(signature))
            return true;
    }
    return false;
}

Reply FilesApi::upload(const Call &call)
{
    const QString kind = call.request.queryValue(u"kind"_s);
    const QString name = call.request.queryValue(u"name"_s);
    if (kind != u"original"_s && kind != u"chat"_s)
        return Reply::error(400, u"invalid_field"_s);
    if (name.trimmed().isEmpty() || name.size() > kMaxNameLength)
        return Reply::error(400, u"invalid_field"_s);

    const QByteArray &bytes = call.request.body;
    if (bytes.size() > kMaxFileSize)
        return Reply::error(413, u"file_too_large"_s);
    // Exactly 16777216 bytes still pass as a plain file; one byte more needs a matching signature.
    if (bytes.size() > kMaxPlainFileSize && !isSignedArchive(name, bytes))
        return Reply::error(400, u"archive_required"_s);

    const FileStore::File file =
        m_state.files().add(call.caller.account->id, name, kind, bytes, m_state.now());
    return Reply::json(file.toJson(), 201);
}

Reply FilesApi::download(const Call &call)
{
    const Account &caller = *call.caller.account;
    const FileStore::File *file = m_state.files().find(call.params.at(0));
    if (!file)
        return Reply::error(404, u"not_found"_s);
    if (file->ownerId != caller.id && !caller.admin) {
        // The service's files (deliveries, the technician's attachments) reach the owner of
        // their job; a delivery only once it is paid.
        const Job *job = m_state.jobs().find(m_state.jobs().jobOfFile(file->id));
        // Answers 404 just like an unknown id, so the reply does not reveal that the file exists.
        if (!job || job->ownerId != caller.id)
            return Reply::error(404, u"not_found"_s);
        // An entry without a downloadable flag counts as downloadable; an explicit false is what
        // leads to 402.
        for (const QJsonValue &value : job->files) {
            const QJsonObject entry = value.toObject();
            if (entry.value(u"id"_s).toString() == file->id
                && !entry.value(u"downloadable"_s).toBool(true))
                return Reply::error(402, u"payment_required"_s);
        }
    }
    const std::optional<QByteArray> bytes = m_state.files().read(file->id);
    if (!bytes)
        return Reply::error(404, u"not_found"_s);

    Reply reply;
    reply.body = *bytes;
    reply.headers = {
        {"Content-Type"_ba, "application/octet-stream"_ba},
        {"X-Checksum-Sha256"_ba, file->sha256.toLatin1()},
        {"Content-Disposition"_ba,
         "attachment; filename*=UTF-8''"_ba + QUrl::toPercentEncoding(file->name)},
    };
    return reply;
}

} // namespace orvdev
