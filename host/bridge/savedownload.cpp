/*
 * Saves a payload under a path the user picks. SaveDownloadCommand turns the two header values
 * into the dialog's suggested name and title, asks for the path, then awaits writeReplacing on a
 * worker thread. The bytes go to a partial file first and reach the chosen name by a rename, so a
 * failed write leaves an existing target as it was. Cancelling ends with no path, a failure with a
 * SaveError, a success with the chosen path.
 */
#include "host/bridge/savedownload.h"

#include "core/text/hexdigit.h"
#include "core/transfer/filetransfer.h"
#include "host/appidentity.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>

#include <qcoro/qcorofuture.h>

#include <filesystem>
#include <system_error>

using namespace Qt::StringLiterals;

namespace orv {

namespace savedownload {

std::optional<QString> decodeHeader(const QByteArray &value)
{
    QByteArray decoded;
    decoded.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const auto byte = static_cast<unsigned char>(value.at(i));
        if ((byte < 32 || byte > 126) && byte != '\t')
            return std::nullopt;
        // Two more characters must follow: in "%41" i + 2 is 2, below the size 3, while "%4" keeps
        // its percent sign.
        if (byte == '%' && i + 2 < value.size()) {
            const int high = hexValue(value.at(i + 1));
            const int low = hexValue(value.at(i + 2));
            if (high >= 0 && low >= 0) {
                // Escapes yield bytes, not characters: "%C3%A8" appends 195 (12 * 16 + 3) and 168,
                // which fromUtf8 joins into one letter at the end.
                decoded.append(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        decoded.append(static_cast<char>(byte));
    }
    return QString::fromUtf8(decoded);
}

QString suggestedName(const std::optional<QByteArray> &header)
{
    const std::optional<QString> decoded = header ? decodeHeader(*header) : std::nullopt;
    if (!decoded)
        return u"download"_s;
    return suggestedFileName(*decoded);
}

QString dialogTitle(const std::optional<QByteArray> &header)
{
    const std::optional<QString> decoded = header ? decodeHeader(*header) : std::nullopt;
    if (!decoded || decoded->isEmpty())
        return QString::fromUtf8(identity::kProductName);
    return *decoded;
}

QString partialPath(const QString &chosenPath)
{
    const QFileInfo info(chosenPath);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    // "report.bin" -> "report.bin.partial"; "report" and ".profile" -> "..partial" appended.
    if (dot > 0)
        return chosenPath + u".partial"_s;
    return chosenPath + u"..partial"_s;
}

std::optional<QString> writeReplacing(const QString &chosenPath, const QByteArray &bytes)
{
    // The partial file sits in the target's own directory, since a rename cannot move a file
    // across file systems.
    const QString temporary = partialPath(chosenPath);
    {
        QFile file(temporary);
        // QFile retries writes the system interrupted.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return file.errorString();
        qint64 written = 0;
        while (written < bytes.size()) {
            const qint64 step = file.write(bytes.constData() + written, bytes.size() - written);
            // A step of zero counts as failure, or the loop would never end.
            if (step <= 0)
                return file.errorString();
            written += step;
        }
        if (!file.flush())
            return file.errorString();
        file.close();
        // Closing can fail as well, so its result is checked before the move replaces anything.
        if (file.error() != QFileDevice::NoError)
            return file.errorString();
    }
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(temporary).toStdString(),
                            QFile::encodeName(chosenPath).toStdString(), error);
    if (error) {
        QFile::remove(temporary);
        return QString::fromLocal8Bit(error.message());
    }
    return std::nullopt;
}

} // namespace savedownload

SaveDownloadCommand::SaveDownloadCommand()
    : SaveDownloadCommand([](const QString &title, const QString &suggested) {
        const QString chosen =
            QFileDialog::getSaveFileName(QApplication::activeWindow(), title, suggested);
        return chosen.isEmpty() ? std::nullopt : std::optional(chosen);
    })
{
}

SaveDownloadCommand::SaveDownloadCommand(Dialog dialog)
    : m_dialog(std::move(dialog))
{
}

QCoro::Task<std::optional<QString>> SaveDownloadCommand::saveDownload(QByteArray payload,
                                                                      QByteArray fileNameHeader,
                                                                      QByteArray dialogTitleHeader)
{
    // An empty header still arrives as a present value: the title then falls back to the product
    // name, while the name goes through suggestedFileName.
    const QString suggested = savedownload::suggestedName(fileNameHeader);
    const QString title = savedownload::dialogTitle(dialogTitleHeader);
    const std::optional<QString> chosen = m_dialog(title, suggested);
    if (!chosen)
        co_return std::nullopt;

    const QString path = *chosen;
    // The task owns the payload and a copy of the path, because the coroutine still needs the path
    // for its result.
    QFuture<std::optional<QString>> writing = QtConcurrent::run(
        [path, bytes = std::move(payload)] { return savedownload::writeReplacing(path, bytes); });
    const std::optional<QString> failure = co_await writing;
    if (failure)
        throw SaveError(*failure);
    co_return path;
}

} // namespace orv
