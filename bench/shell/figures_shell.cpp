// Signing in through the shell against the local server: from pressing Sign in to the
// dashboard's screen, median of 10, beside the bare requests the sign-in needs (login and /me on
// a plain network manager) timed in the same run; then the peak resident memory of this process,
// which holds the whole client (services, shell, signed-in layout) once signed in.
#include "shell/shellroot.h"
#include "tests/support/shellfixture.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkReply>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Drives a real shell window through repeated sign-ins and sign-outs, then times two plain HTTP
// requests, and prints both medians with their ratio. The server, the services and the shell live
// for the whole run, so each round reuses the same window. Waiting is done by turning the event
// loop by hand, because main never enters one. Peak memory is read after the last sign-in and
// before the bare requests, which therefore cannot add to it.
constexpr int kRounds = 10;

// Sorts its own copy, so the caller's list keeps its order. With 10 values it averages indexes 5
// and 4; with an odd count such as 5 both indexes are 2 and the middle value comes back unchanged.
// The list must not be empty.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return (values[values.size() / 2] + values[(values.size() - 1) / 2]) / 2;
}

// Takes the kernel's high-water mark, so a peak that has already passed still counts. A line such
// as "VmHWM:  81920 kB" loses its six-character label and its unit and yields 81920. An unreadable
// file or an absent line gives 0.
qint64 peakResidentKiB()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

// Waits for `done` while the event loop runs; false after 10 s.
template<typename Done>
bool waitFor(Done done)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested first, so one that already holds returns without running any event.
    // The limit is checked only between event passes, so a slow handler can stretch the wait
    // beyond it.
    while (!done()) {
        if (timer.elapsed() > 10'000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The same two calls a sign-in makes, without anything of the client around them.
double bareRoundTrip(QNetworkAccessManager &network, const ServerProcess &server)
{
    QElapsedTimer timer;
    timer.start();
    QNetworkRequest login(server.url(u"/api/auth/login"_s));
    login.setHeader(QNetworkRequest::ContentTypeHeader, "application/json"_ba);
    login.setRawHeader("X-Orvanta-Wallets", "2");
    QNetworkReply *reply =
        network.post(login, QJsonDocument(QJsonObject{{u"email"_s, seeded::kCredits},
                                                      {u"password"_s, seeded::kCreditsPassword}})
                                .toJson(QJsonDocument::Compact));
    waitFor([reply] { return reply->isFinished(); });
    // The second request needs this token, so the two calls run one after the other and the result
    // is the sum of both, JSON parsing included.
    const QString token =
        QJsonDocument::fromJson(reply->readAll()).object().value(u"accessToken"_s).toString();
    reply->deleteLater();
    QNetworkRequest me(server.url(u"/api/me"_s));
    me.setRawHeader("X-Orvanta-Wallets", "2");
    me.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    reply = network.get(me);
    waitFor([reply] { return reply->isFinished(); });
    reply->readAll();
    reply->deleteLater();
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    // Must be set before QApplication is constructed, which is when Qt picks its platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ServerProcess server;
    if (!server.start()) {
        std::fprintf(stderr, "local server: %s\n", qPrintable(server.error()));
        return 1;
    }

    orvtest::ShellServices services(server, u"en"_s);
    orv::ShellContext context = services.context();
    orv::ShellRoot root(context);
    root.resize(1360, 880);
    root.show();

    std::vector<double> client;
    for (int round = 0; round < kRounds; ++round) {
        // After a sign-out this also waits until the shell is back in its account area, outside
        // the timed span.
        if (!waitFor([&] { return root.area() == orv::ShellRoot::Area::Account; })) {
            std::fprintf(stderr, "the sign-in screen did not appear\n");
            return 1;
        }
        // Looked up again each round, so no widget pointer is carried across a sign-out.
        auto *email = root.findChild<QLineEdit *>(u"email"_s);
        auto *password = root.findChild<QLineEdit *>(u"password"_s);
        auto *submit = root.findChild<QAbstractButton *>(u"submit"_s);
        if (!email || !password || !submit) {
            std::fprintf(stderr, "the sign-in form was not found\n");
            return 1;
        }
        email->setText(seeded::kCredits);
        password->setText(seeded::kCreditsPassword);
        // Started once the fields are filled, so only the click and what follows it are timed.
        QElapsedTimer timer;
        timer.start();
        submit->click();
        // Neither a missing screen nor the loading placeholder counts as arrival.
        const bool arrived = waitFor([&] {
            QWidget *screen = root.currentScreen();
            return screen && screen->objectName() != u"loading"_s;
        });
        if (!arrived) {
            std::fprintf(stderr, "the dashboard did not appear (round %d)\n", round + 1);
            return 1;
        }
        client.push_back(double(timer.nsecsElapsed()) / 1e6);
        // The last round stays signed in, so the memory figure below describes a signed-in client.
        if (round + 1 < kRounds)
            (void)orvtest::settle(services.session.signOut());
    }
    const qint64 peakKiB = peakResidentKiB();

    QNetworkAccessManager network;
    std::vector<double> bare;
    for (int round = 0; round < kRounds; ++round)
        bare.push_back(bareRoundTrip(network, server));

    const double c = median(client);
    const double b = median(bare);
    // The targets are only printed: missing one does not change the exit code.
    std::printf("sign-in, pressing Sign in to the dashboard screen, median of %d: client %.1f ms, "
                "bare login + /me %.1f ms, ratio %.2f (target <= 150 ms on loopback)\n",
                kRounds, c, b, c / b);
    std::printf("peak RSS after sign-in (whole client, offscreen): %.1f MB (target <= 80 MB)\n",
                double(peakKiB) / 1024);
    return 0;
}
