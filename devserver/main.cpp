/*
 * Turns the command line into orvdev::Options, starts a DevServer on the loopback address and runs
 * the Qt event loop. main() checks the option values before the server exists, so a bad one ends
 * the process through fail() with nothing listening. Once the port is bound its number goes to
 * stdout, which is how a caller that asked for port 0 learns which one it got.
 */
#include "devserver.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtNetwork/QHostAddress>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Writes to stderr, so stdout stays free for the port line, and ends with status 2. It uses
// fprintf because the handler main() installs drops whatever goes through Qt's own logging.
[[noreturn]] void fail(const QString &message)
{
    std::fprintf(stderr, "%s\n", qPrintable(message));
    std::exit(2);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"orvanta-devserver"_s);
    QCoreApplication::setApplicationVersion(u"0.4.0"_s);
    // The one line on stdout is the port; Qt's own warnings (a client hanging up mid-request)
    // would be noise, and nothing about requests may be logged.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});

    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Local server of the Orvanta Global API for the demo and the integration tests.\n"
        "Listens on 127.0.0.1 only and prints \"listening on port N\" once ready.\n"
        "State is kept in memory; the control API under /_dev/ injects faults, shows the\n"
        "outbox of mailed codes, appends events, drives the hub and resets everything."_s);
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption portOption(
        u"port"_s, u"Port to listen on; 0 picks a free one (the default)."_s, u"N"_s, u"0"_s);
    const QCommandLineOption seedOption(u"seed"_s, u"Starting data: demo (the default) or test."_s,
                                        u"demo|test"_s, u"demo"_s);
    const QCommandLineOption simulateOption(
        u"simulate"_s,
        u"--simulate[=SECONDS]: a simulated technician moves every new request one step each\n"
        "SECONDS (default 5, fractions allowed) until it is delivered, and answers chat."_s);
    const QCommandLineOption lifetimeOption(
        u"token-lifetime"_s, u"Lifetime of access tokens in seconds (default 900)."_s, u"S"_s,
        u"900"_s);
    const QCommandLineOption keepAliveOption(
        u"hub-keepalive-ms"_s,
        u"The hub pings a connection it sent nothing to for this long (default 15000)."_s, u"MS"_s,
        u"15000"_s);
    const QCommandLineOption hubTimeoutOption(
        u"hub-timeout-ms"_s,
        u"The hub drops a connection it heard nothing from for this long (default 30000)."_s,
        u"MS"_s, u"30000"_s);
    const QCommandLineOption pollOption(
        u"hub-poll-ms"_s,
        u"The hub answers a long poll empty after holding it this long (default 90000)."_s, u"MS"_s,
        u"90000"_s);
    parser.addOptions({portOption, seedOption, simulateOption, lifetimeOption, keepAliveOption,
                       hubTimeoutOption, pollOption});
    // `--simulate` takes an optional value, which QCommandLineParser cannot express: the value
    // is taken off here and the bare flag handed on.
    QStringList arguments = app.arguments();
    // Stays empty for a bare --simulate, which then gets the default step further down. If the
    // option is repeated, the last value wins.
    std::optional<double> secondsPerStep;
    for (QString &argument : arguments) {
        if (argument.startsWith(u"--simulate="_s)) {
            bool valid = false;
            // The range test is written as a negated "inside" check so that NaN, which compares
            // false with everything, is refused too.
            secondsPerStep = argument.mid(int(std::strlen("--simulate="))).toDouble(&valid);
            if (!valid || !(*secondsPerStep >= 0.01 && *secondsPerStep <= 3600))
                fail(u"--simulate=SECONDS needs a number of seconds from 0.01 to 3600"_s);
            argument = u"--simulate"_s;
        }
    }
    // Must run after the loop above, since the parser knows --simulate only as a flag without a
    // value. It ends the process itself for --help, --version and unknown options.
    parser.process(arguments);

    bool ok = false;
    // Read as a full uint and range-checked before it is narrowed to quint16 below; unchecked,
    // 65536 would wrap to 0 and silently mean "any free port".
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535)
        fail(u"--port needs a number from 0 to 65535"_s);
    const QString seed = parser.value(seedOption);
    if (seed != u"demo"_s && seed != u"test"_s)
        fail(u"--seed is demo or test"_s);
    const qint64 lifetime = parser.value(lifetimeOption).toLongLong(&ok);
    if (!ok || lifetime < 1)
        fail(u"--token-lifetime needs a whole number of seconds, at least 1"_s);

    // Shared check for the three hub timings. The message names the option that failed, taken from
    // the option's first name.
    const auto milliseconds = [&](const QCommandLineOption &option) {
        bool valid = false;
        const int ms = parser.value(option).toInt(&valid);
        if (!valid || ms < 10)
            fail(u"--%1 needs a whole number of milliseconds, at least 10"_s.arg(
                option.names().constFirst()));
        return ms;
    };
    const int keepAliveMs = milliseconds(keepAliveOption);
    const int hubTimeoutMs = milliseconds(hubTimeoutOption);
    const int pollMs = milliseconds(pollOption);

    orvdev::Options options;
    options.seed = seed == u"test"_s ? orvdev::SeedKind::Test : orvdev::SeedKind::Demo;
    options.tokenLifetimeSeconds = lifetime;
    options.simulate = parser.isSet(simulateOption);
    // Seconds become whole milliseconds: 0.5 gives 500, no value gives 5000, and the upper limit
    // of 3600 gives 3600000, which fits an int.
    options.simulateStepMs = int(std::lround(secondsPerStep.value_or(5.0) * 1000));
    options.hubKeepAliveMs = keepAliveMs;
    options.hubTimeoutMs = hubTimeoutMs;
    options.hubPollMs = pollMs;

    orvdev::DevServer server(options);
    // Returns the port really bound, which differs from the requested one when that was 0; a
    // result of 0 means failure.
    const quint16 listening = server.listen(QHostAddress::LocalHost, quint16(port));
    if (listening == 0)
        fail(u"cannot listen on 127.0.0.1 port %1"_s.arg(port));
    std::printf("listening on port %u\n", unsigned(listening));
    // A piped stdout is block-buffered, and exec() does not return while the server runs, so
    // without the flush a parent process would wait for the port line.
    std::fflush(stdout);
    return app.exec();
}
