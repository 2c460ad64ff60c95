// 128 MiB through the client against the local server, side by side with curl doing the same
// in the same run: download and verify (against curl | sha256sum) and upload (against
// curl --data-binary), with the client's peak memory growth while it uploads.
#include "core/transfer/filetransfer.h"
#include "tests/support/clientfixture.h"
#include "tests/support/settle.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Builds one large file, then in each round uploads it with the client and with curl, and
// downloads the client's copy both ways. Alternating the two inside a round exposes both to
// similar machine conditions. A timer samples resident memory during the client's upload only.
// Medians go into the time ratios, while memory reports the worst round.
constexpr qint64 kSize = 128LL * 1024 * 1024;
constexpr int kRounds = 5;

// Reads the current resident size, which can fall again, unlike the kernel's lifetime peak. That
// allows growth to be measured afresh in each round, but a peak has to be caught by repeated
// sampling. Returns 0 if the figure cannot be read.
qint64 residentKiB()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

// Picks the element at size / 2 of a sorted copy: with 5 rounds that is index 2, the true middle.
// An even count would give the upper of the two middle values. The list must not be empty.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Blocks until the command ends and returns wall time in milliseconds, the start of bash included.
double runShell(const QString &command)
{
    QElapsedTimer timer;
    timer.start();
    QProcess::execute(u"bash"_s, {u"-c"_s, command});
    return double(timer.nsecsElapsed()) / 1e6;
}

// Answers each save with a fixed path and writes nothing, so the download figure contains no disk
// write by the bridge.
class DiscardingBridge final : public orv::SaveBridge {
public:
    QCoro::Task<std::optional<QString>> saveDownload(QByteArray, QByteArray, QByteArray) override
    {
        co_return u"/dev/null"_s;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    ServerProcess server;
    if (!server.start()) {
        std::fprintf(stderr, "local server: %s\n", qPrintable(server.error()));
        return 1;
    }
    ServerClient control(server);
    orvtest::Client client(server);
    client.signIn(control.signIn(seeded::kCredits, seeded::kCreditsPassword));
    DiscardingBridge bridge;
    orv::FileTransfer transfer(client.api, bridge, client.state.prefs());

    // A ZIP-signed file, since only archives may be larger than 16 MiB.
    const QString path = client.dir.filePath(u"read.zip"_s);
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (qsizetype i = 0; i < block.size(); ++i)
            block[i] = char((i * 131) ^ (i >> 7));
        // Overwrites the first four bytes with the ZIP local header signature; the block's length
        // stays 1 MiB.
        block.replace(0, 4, QByteArray::fromHex("504B0304"));
        for (qint64 written = 0; written < kSize; written += block.size()) {
            file.write(block);
            // Changes one byte after each write: the second block carries 0 there, the third 1,
            // and the last of the 128 carries 126. The signature in bytes 0 to 3 is left alone.
            block[4] = char(written >> 20);
        }
    }
    // Comes after the block above, whose end closes the file and flushes its buffered data.
    const orv::LocalFile local = orv::LocalFile::fromPath(path);
    const QString token = client.accessToken();
    const QString headers =
        u"-H 'X-Orvanta-Wallets: 2' -H 'Authorization: Bearer "_s + token + u"'"_s;

    std::vector<double> clientUp, curlUp, clientDown, curlDown;
    qint64 peakGrowthKiB = 0;
    QString fileId;
    for (int round = 0; round < kRounds; ++round) {
        // A new baseline each round, so memory kept from earlier rounds is not counted as growth
        // again.
        const qint64 before = residentKiB();
        qint64 peak = before;
        QTimer sampler;
        // Fires only while an event loop runs, and a spike shorter than the 5 ms interval can go
        // unseen.
        QObject::connect(&sampler, &QTimer::timeout, [&] { peak = std::max(peak, residentKiB()); });
        sampler.start(5);
        QElapsedTimer timer;
        timer.start();
        const auto uploaded = orvtest::settle(transfer.uploadFile(local, u"original"_s));
        clientUp.push_back(double(timer.nsecsElapsed()) / 1e6);
        sampler.stop();
        peakGrowthKiB = std::max(peakGrowthKiB, peak - before);
        if (uploaded.failed()) {
            std::fprintf(stderr, "client upload failed\n");
            return 1;
        }
        fileId = orv::FileRef::fromJson(*uploaded.value).id;

        // The empty Expect header keeps curl from pausing for a "100 Continue" before it sends the
        // body.
        curlUp.push_back(runShell(
            u"curl -s -o /dev/null -H 'Expect:' "_s + headers
            + u" -H 'Content-Type: application/octet-stream' --data-binary @'"_s + path + u"' '"_s
            + server.url(u"/api/files?kind=original&name=read.zip"_s).toString() + u"'"_s));

        // Both downloads fetch the file the client has just uploaded, so they move the same bytes.
        const QString url = server.url(u"/api/files/"_s + fileId).toString();
        timer.restart();
        const auto downloaded =
            orvtest::settle(transfer.downloadFile(orv::FileRef{fileId, u"read.zip"_s, kSize, {}}));
        clientDown.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (downloaded.failed()) {
            std::fprintf(stderr, "client download failed\n");
            return 1;
        }
        // The hash runs in the same pipeline, so curl's time covers a checksum as well.
        curlDown.push_back(
            runShell(u"curl -s "_s + headers + u" '"_s + url + u"' | sha256sum >/dev/null"_s));
    }

    const double up = median(clientUp), upRef = median(curlUp);
    const double down = median(clientDown), downRef = median(curlDown);
    // The ratio is client over curl: 600 ms against 500 ms prints 1.20. Targets are text only and
    // do not affect the exit code.
    std::printf("  download+verify 128 MiB: client %.0f ms, curl|sha256sum %.0f ms, ratio %.2f "
                "(target <= 1.2)\n",
                down, downRef, down / downRef);
    std::printf("  upload 128 MiB: client %.0f ms, curl --data-binary %.0f ms, ratio %.2f "
                "(target <= 1.3)\n",
                up, upRef, up / upRef);
    std::printf("  client RSS growth during upload: %.1f MB (target <= 32 MB)\n",
                double(peakGrowthKiB) / 1024.0);
    return 0;
}
