/*
 * Decides by a lock file which copy is first and carries a later copy's directory and arguments to
 * it over a local socket. The copy that gets the lock listens and, once a whole message has
 * arrived, answers it and emits handedOver; a copy that does not get it connects, sends one
 * message and waits for the answer. Receiving runs from the event loop, while sending blocks
 * inside claim. Both sides must derive the same file names from m_identifier.
 */
#include "host/singleinstance.h"

#include "host/handoverpayload.h"

#include <QtCore/QDataStream>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QLockFile>
#include <QtCore/QStandardPaths>
#include <QtNetwork/QLocalServer>
#include <QtNetwork/QLocalSocket>

using namespace Qt::StringLiterals;

namespace orv {

// Wire form of a hand-over: the code and the block's length as big-endian 32-bit numbers, then
// the block. The first copy answers one byte once it has read the whole message.
namespace {

constexpr qsizetype kHeaderSize = 8;
// 1 << 20 is 1,048,576 bytes; a header announcing more ends the connection.
constexpr quint32 kMaxBlockSize = 1 << 20;
constexpr int kConnectTimeoutMs = 1000;

QString runtimeFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder;
}

quint32 readBigEndian(const QByteArray &bytes, qsizetype offset)
{
    quint32 value = 0;
    // For 00 00 06 07 the value grows 0, 0, 6, then 6 * 256 + 7 = 1543. The quint8 cast keeps
    // bytes from 0x80 up from being sign-extended.
    for (qsizetype i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<quint8>(bytes.at(offset + i));
    return value;
}

void appendBigEndian(QByteArray &bytes, quint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(static_cast<char>((value >> shift) & 0xFF));
}

} // namespace

// Members are destroyed in reverse order: the server closes before the lock is released, so the
// next first copy cannot have its new socket file removed by this one.
struct SingleInstanceGuard::Platform {
    std::unique_ptr<QLockFile> lock;
    std::unique_ptr<QLocalServer> server;
};

SingleInstanceGuard::SingleInstanceGuard(QString identifier, QObject *parent)
    : QObject(parent)
    , m_identifier(std::move(identifier))
    , m_platform(std::make_unique<Platform>())
{
}

SingleInstanceGuard::~SingleInstanceGuard() = default;

SingleInstanceGuard::Claim SingleInstanceGuard::claim(const QString &workingDirectory,
                                                      const QStringList &arguments)
{
    const QString base = QDir(runtimeFolder()).filePath(m_identifier);
    const QString channel = base + u"-siw"_s;

    // No stale time: a lock counts as held exactly while its owner process lives, so a copy
    // that crashed never blocks the next start.
    auto lock = std::make_unique<QLockFile>(base + u"-sim.lock"_s);
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        m_platform->lock = std::move(lock);
        // A socket file left by a crashed copy would make listen() fail.
        QLocalServer::removeServer(channel);
        auto server = std::make_unique<QLocalServer>();
        server->setSocketOptions(QLocalServer::UserAccessOption);
        // If listening fails this copy is still First; later ones cannot connect and get
        // Alongside.
        if (server->listen(channel)) {
            QLocalServer *raw = server.get();
            connect(raw, &QLocalServer::newConnection, this, [this, raw] {
                while (QLocalSocket *socket = raw->nextPendingConnection()) {
                    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
                    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                        // A message may arrive in pieces, so peek leaves the bytes in place until
                        // all are there. A 20-byte block needs 28 bytes: with 12 buffered the
                        // handler returns, and the next readyRead looks again from the start.
                        const QByteArray pending = socket->peek(socket->bytesAvailable());
                        if (pending.size() < kHeaderSize)
                            return;
                        const quint32 code = readBigEndian(pending, 0);
                        const quint32 length = readBigEndian(pending, 4);
                        if (length > kMaxBlockSize) {
                            socket->abort();
                            return;
                        }
                        if (pending.size() < kHeaderSize + qsizetype(length))
                            return;
                        const QByteArray block =
                            socket->read(kHeaderSize + length).mid(kHeaderSize);
                        // Answered before decoding, so a sender with an unknown code is not left
                        // waiting either.
                        socket->write("\1", 1);
                        socket->disconnectFromServer();
                        if (const auto texts = decodeHandOver(code, block))
                            Q_EMIT handedOver(*texts);
                    });
                }
            });
            m_platform->server = std::move(server);
        }
        return Claim::First;
    }

    QLocalSocket socket;
    socket.connectToServer(channel);
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return Claim::Alongside;

    QByteArray message;
    const QByteArray block = encodeHandOver(workingDirectory, arguments);
    appendBigEndian(message, kHandOverNulSeparated);
    appendBigEndian(message, static_cast<quint32>(block.size()));
    message.append(block);
    socket.write(message);

    // Wait for the answer at most the hand-over time; end with status 0 either way.
    const QDeadlineTimer deadline(kHandOverTimeoutMs);
    // One deadline covers sending and answer together, so time spent writing shortens the wait
    // below.
    while (socket.bytesToWrite() > 0 && socket.state() == QLocalSocket::ConnectedState) {
        if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
            return Claim::HandedOver;
    }
    // The answer may already have been buffered while writing; another wait would then be for
    // bytes that never come.
    if (socket.bytesAvailable() == 0)
        socket.waitForReadyRead(int(deadline.remainingTime()));
    return Claim::HandedOver;
}

} // namespace orv
