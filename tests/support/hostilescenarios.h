#pragma once

#include "core/time/clock.h"

#include <QtCore/QByteArray>
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <ctime>
#include <functional>
#include <memory>

namespace orvtest {

// One request as the scenario server read it.
struct HttpAsk {
    QByteArray method;
    QByteArray target; // path and query
    QByteArray path;   // without the query
    QByteArray head;
    QByteArray body;
};

// How the scenario server answers one request.
struct HttpAnswer {
    enum class Mode {
        Whole,   // head and body at once, then hang up
        Endless, // head, then `body` over and over as fast as the client takes it
        Trickle, // head, then `body` one byte per tick of the server's own timer, then hang up
        Held,    // head and `body`, then the connection stays open for push()
        Silent,  // reads the request and never answers
        Drop,    // hangs up without answering
    };
    Mode mode = Mode::Whole;
    QByteArray head;
    QByteArray body;

    static QByteArray statusHead(int status, const QByteArray &type, qint64 length = -1)
    {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: " + type
                          + "\r\nConnection: close\r\n";
        head += length >= 0 ? "Content-Length: " + QByteArray::number(length) + "\r\n"
                            : QByteArray("Transfer-Encoding: chunked\r\n");
        return head + "\r\n";
    }
    static HttpAnswer whole(int status, QByteArray body,
                            const QByteArray &type = "application/json")
    {
        return {Mode::Whole, statusHead(status, type, body.size()), std::move(body)};
    }
    // A chunked answer that never ends, repeating `piece`.
    static HttpAnswer endless(QByteArray piece, int status = 200,
                              const QByteArray &type = "application/json")
    {
        return {Mode::Endless, statusHead(status, type), std::move(piece)};
    }
    // Announces `length` bytes and then sends `piece` over and over.
    static HttpAnswer announced(qint64 length, QByteArray piece)
    {
        return {Mode::Endless, statusHead(200, "application/octet-stream", length),
                std::move(piece)};
    }
    static HttpAnswer trickle(QByteArray body, const QByteArray &type = "application/json")
    {
        return {Mode::Trickle, statusHead(200, type, body.size()), std::move(body)};
    }
    static HttpAnswer held(QByteArray body, const QByteArray &type)
    {
        return {Mode::Held, statusHead(200, type), std::move(body)};
    }
    static HttpAnswer silent() { return {Mode::Silent, {}, {}}; }
    static HttpAnswer drop() { return {Mode::Drop, {}, {}}; }
};

// An HTTP server inside the test that answers each request as its responder says: whole answers,
// endless or trickled bodies, streams held open, silence or a hang-up. It logs every request
// ("GET /api/me") with the time of a clock the test drives (or the wall clock), counts the body
// bytes it wrote, and keeps its send queue small so that count says what reached the client.
// UI thread only.
class ScenarioServer final {
public:
    using Responder = std::function<HttpAnswer(const HttpAsk &)>;

    explicit ScenarioServer(Responder responder, orv::Clock *clock = nullptr)
        : m_responder(std::move(responder))
        , m_clock(clock)
    {
        m_wall.start();
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                accept(socket);
        });
        m_server.listen(QHostAddress::LocalHost);
        m_trickle.setInterval(2);
        QObject::connect(&m_trickle, &QTimer::timeout, &m_server, [this] { trickleTick(); });
    }

    [[nodiscard]] QString base() const
    {
        return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
    }

    // Requests whose path (without query) is `path`, with the method given ("GET /api/me").
    [[nodiscard]] int count(const QString &line) const { return int(asked.count(line)); }
    // Requests of `line` logged from `fromMs` on (clock time).
    [[nodiscard]] int countSince(const QString &line, qint64 fromMs) const
    {
        int n = 0;
        for (qsizetype i = 0; i < asked.size(); ++i)
            n += asked[i] == line && askedAt[i] >= fromMs ? 1 : 0;
        return n;
    }

    // Sends `bytes` on every connection held open (as one chunk).
    void push(const QByteArray &bytes)
    {
        for (const QPointer<QTcpSocket> &socket : std::as_const(m_held)) {
            if (socket && socket->state() == QAbstractSocket::ConnectedState)
                writeChunk(socket, bytes);
        }
    }
    // Starts sending `piece` over and over, as fast as the client takes it, on every
    // connection held open.
    void pushEndless(const QByteArray &piece)
    {
        for (const QPointer<QTcpSocket> &socket : std::as_const(m_held)) {
            if (!socket || socket->state() != QAbstractSocket::ConnectedState)
                continue;
            socket->setProperty("piece", piece);
            socket->setProperty("endless", true);
            pump(socket);
        }
    }
    // An object living as long as the server, for queued calls.
    [[nodiscard]] QObject &anchor() { return m_server; }
    // Hangs up every connection held open.
    void dropHeld()
    {
        for (const QPointer<QTcpSocket> &socket : std::as_const(m_held)) {
            if (socket)
                socket->abort();
        }
    }

    QStringList asked;
    QList<qint64> askedAt;
    qint64 bodyBytes = 0;

private:
    static constexpr qint64 kQueued = 256 * 1024;

    [[nodiscard]] qint64 now() const { return m_clock ? m_clock->now() : m_wall.elapsed(); }

    void accept(QTcpSocket *socket)
    {
        socket->setParent(&m_server);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] {
            if (socket->property("endless").toBool())
                pump(socket);
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    void read(QTcpSocket *socket)
    {
        QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
        // One request per connection is answered; what follows is read and ignored.
        if (socket->property("asked").toBool())
            return;
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            socket->setProperty("buffer", buffer);
            return;
        }
        HttpAsk ask;
        ask.head = buffer.left(end);
        qint64 length = 0;
        for (const QByteArray &line : ask.head.split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        if (buffer.size() - (end + 4) < length) {
            socket->setProperty("buffer", buffer);
            return;
        }
        socket->setProperty("asked", true);
        socket->setProperty("buffer", QByteArray());
        ask.body = buffer.mid(end + 4, length);
        const QList<QByteArray> words = ask.head.left(ask.head.indexOf("\r\n")).split(' ');
        ask.method = words.value(0);
        ask.target = words.value(1);
        ask.path = ask.target.left(ask.target.indexOf('?') < 0 ? ask.target.size()
                                                               : ask.target.indexOf('?'));
        asked << QString::fromLatin1(ask.method + ' ' + ask.path);
        askedAt << now();
        answer(socket, m_responder(ask));
    }

    void answer(QTcpSocket *socket, const HttpAnswer &answer)
    {
        socket->setProperty("chunked", answer.head.contains("chunked"));
        switch (answer.mode) {
        case HttpAnswer::Mode::Silent:
            return;
        case HttpAnswer::Mode::Drop:
            socket->abort();
            return;
        case HttpAnswer::Mode::Whole:
            socket->write(answer.head + answer.body);
            bodyBytes += answer.body.size();
            socket->disconnectFromHost();
            return;
        case HttpAnswer::Mode::Held:
            socket->write(answer.head);
            if (!answer.body.isEmpty())
                writeChunk(socket, answer.body);
            m_held << socket;
            return;
        case HttpAnswer::Mode::Trickle:
            socket->write(answer.head);
            socket->setProperty("trickle", answer.body);
            m_trickling << socket;
            m_trickle.start();
            return;
        case HttpAnswer::Mode::Endless: {
            socket->write(answer.head);
            QByteArray piece = answer.body;
            while (piece.size() < 64 * 1024)
                piece += answer.body;
            socket->setProperty("piece", piece);
            socket->setProperty("endless", true);
            pump(socket);
            return;
        }
        }
    }

    void pump(QTcpSocket *socket)
    {
        const QByteArray piece = socket->property("piece").toByteArray();
        while (socket->state() == QAbstractSocket::ConnectedState
               && socket->bytesToWrite() < kQueued)
            writeChunk(socket, piece);
    }

    void trickleTick()
    {
        m_trickling.removeIf([](const QPointer<QTcpSocket> &s) {
            return !s || s->state() != QAbstractSocket::ConnectedState;
        });
        for (const QPointer<QTcpSocket> &socket : std::as_const(m_trickling)) {
            QByteArray rest = socket->property("trickle").toByteArray();
            if (rest.isEmpty()) {
                socket->disconnectFromHost();
                continue;
            }
            writeChunk(socket, rest.left(1));
            socket->setProperty("trickle", rest.mid(1));
        }
        if (m_trickling.isEmpty())
            m_trickle.stop();
    }

    void writeChunk(QTcpSocket *socket, const QByteArray &bytes)
    {
        if (socket->property("chunked").toBool())
            socket->write(QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n");
        else
            socket->write(bytes);
        bodyBytes += bytes.size();
    }

    Responder m_responder;
    orv::Clock *m_clock;
    QElapsedTimer m_wall;
    QTcpServer m_server;
    QTimer m_trickle;
    QList<QPointer<QTcpSocket>> m_held;
    QList<QPointer<QTcpSocket>> m_trickling;
};

// How long the event loop went without turning, seen by a 10 ms timer: the longest wall-clock
// gap between two ticks, and the longest stretch of this thread's own CPU time between two ticks.
// The second is what the code under test kept the loop busy with; the first also counts the
// time the machine gave to others, so only a generous bound on it holds on a loaded machine.
class LoopWatch final {
public:
    LoopWatch()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            m_longestGap = std::max(m_longestGap, m_since.restart());
            const qint64 cpu = threadCpuMs();
            m_longestBusy = std::max(m_longestBusy, cpu - m_cpuSince);
            m_cpuSince = cpu;
        });
        m_since.start();
        m_cpuSince = threadCpuMs();
        m_timer.start();
    }
    // Milliseconds, including the tick's own 10 ms.
    [[nodiscard]] qint64 longestGap() const { return std::max(m_longestGap, m_since.elapsed()); }
    [[nodiscard]] qint64 longestBusy() const
    {
        return std::max(m_longestBusy, threadCpuMs() - m_cpuSince);
    }

private:
    static qint64 threadCpuMs()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
    }

    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_cpuSince = 0;
    qint64 m_longestGap = 0;
    qint64 m_longestBusy = 0;
};

// The process's peak resident memory since the last resetPeak(), in KiB; 0 where the system
// does not say.
inline void resetPeakMemory()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}
inline qint64 peakMemoryKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}
inline qint64 currentMemoryKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

} // namespace orvtest
