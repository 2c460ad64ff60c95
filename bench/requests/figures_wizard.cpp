// The request flow's figures against the local server, each beside its reference in the same run:
// submitting three 16 MiB originals (against three curl uploads and one curl POST of the same
// body), opening the tuning screen with its data cached (against the placeholder screen), and one
// tick of a priced function until the new total is painted (against a bare POST of the price).
#include "core/api/apiclient.h"
#include "core/session/sessionprovider.h"
#include "requests/catalog/catalogqueries.h"
#include "requests/flows/cascadeflowpage.h"
#include "requests/flows/immopage.h"
#include "requests/vehicles/immoselection.h"
#include "requests/vehicles/vehiclecascade.h"
#include "requests/widgets/summarypanel.h"
#include "requests/widgets/wizardpage.h"
#include "requests/wizard/wizardengine.h"
#include "shell/screens/notfoundpage.h"
#include "shell/services/liveupdates.h"
#include "tests/support/shellfixture.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkReply>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;
using namespace orv;

namespace {

// Equals 16,777,216 bytes, which the 1 MiB blocks written below reach exactly in 16 writes.
constexpr qint64 kFileSize = 16LL * 1024 * 1024;
// Samples per series for opening and submitting. The tick loop takes twice as many, ten.
constexpr int kRounds = 5;

// Takes a copy, so sorting leaves the caller's samples in order. The vector must not be empty.
// Five samples give index 2, the true middle; ten give index 5, the upper of the two middle
// values, with no averaging.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Runs the command through bash, so quotes inside it are shell quotes, and blocks without a time
// limit until it ends. The elapsed time is added to `*ms`, not stored, so one variable can sum
// several commands; the caller sets it to zero first. Starting the processes is part of the time.
QByteArray runShell(const QString &command, double *ms)
{
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.start(u"bash"_s, {u"-c"_s, command});
    process.waitForFinished(-1);
    if (ms)
        *ms += msSince(timer);
    return process.readAllStandardOutput();
}

// Searches depth first for a model and engine of the brand that offer the ECU, and stops at the
// first hit. Each level is selected before the list below it is read. The cascade must be loaded
// already; if no engine offers the ECU, the function returns without having selected one.
void chooseVehicle(VehicleCascade &cascade, const QString &brand, const QString &ecu)
{
    cascade.select(CascadeLevel::Brand, brand);
    for (const QString &model : cascade.list(CascadeLevel::Model)) {
        cascade.select(CascadeLevel::Model, model);
        for (const QString &engineName : cascade.list(CascadeLevel::Engine)) {
            cascade.select(CascadeLevel::Engine, engineName);
            if (cascade.list(CascadeLevel::Ecu).contains(ecu)) {
                cascade.select(CascadeLevel::Ecu, ecu);
                return;
            }
        }
    }
}

// Runs the event loop until `condition` holds, waking for every event rather than polling at
// intervals (which would add up to its interval to every figure).
bool waitFor(const std::function<bool()> &condition)
{
    QElapsedTimer deadline;
    deadline.start();
    // WaitForMoreEvents sleeps until something arrives. This repeating one-second timer guarantees
    // an event, so the 60-second limit is still checked when nothing else happens.
    QTimer wake;
    wake.start(1000);
    // The condition is tested before events are processed, so one that already holds returns at
    // once.
    while (!condition()) {
        if (deadline.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace

// Signs in to a local server, then takes the three measurements in order and prints the medians at
// the end. The ticks and the submissions share one tuning page, so the functions the ticks leave
// chosen carry over into the first submission. A failed step that is checked ends the run with 1
// before any figure is printed.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    ServerProcess server;
    if (!server.start()) {
        std::fprintf(stderr, "local server: %s\n", qPrintable(server.error()));
        return 1;
    }
    ServerClient control(server);
    orvtest::ShellServices services(server, u"en"_s);
    if (orvtest::settle(services.session.signIn(seeded::kCredits, seeded::kCreditsPassword, false))
            .failed()) {
        std::fprintf(stderr, "sign-in failed\n");
        return 1;
    }
    LiveUpdatesRelay live;
    ScreenContext context{services.context(), live};
    const QString token = services.client.accessToken();
    // Text for a bash command line: the single quotes keep each header, with its spaces, one
    // argument to curl.
    const QString headers =
        u"-H 'X-Orvanta-Wallets: 2' -H 'Authorization: Bearer "_s + token + u"'"_s;

    // Three originals of 16 MiB (the largest size any file may have).
    QList<LocalFile> originals;
    for (int i = 1; i <= 3; ++i) {
        const QString path = services.client.dir.filePath(u"read-%1.bin"_s.arg(i));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        // Each original is filled with its own byte value, 1 to 3, so the three files differ in
        // content.
        QByteArray block(1 << 20, char(i));
        for (qint64 written = 0; written < kFileSize; written += block.size())
            file.write(block);
        // Closing flushes QFile's buffer before the path is handed on.
        file.close();
        originals << LocalFile::fromPath(path);
    }

    // --- Opening the screen, data cached --------------------------------------------------
    std::vector<double> open, openHeavy, openImmo, placeholder;
    // Parent of every measured page. It is shown once here, so its own first appearance is not
    // part of a figure.
    QWidget window;
    window.resize(1360, 900);
    window.show();
    // Times a page from construction to its first full paint with data, in milliseconds. A wait
    // that times out gives -1, which the caller tests for as a negative time.
    const auto openFlow = [&](DraftFlow flow) -> double {
        QElapsedTimer timer;
        timer.start();
        auto *page = new CascadeFlowPage(context, flow, &window);
        page->resize(window.size());
        page->show();
        if (!waitFor([page] {
                return page->cascade().isLoaded() && page->engine().catalog().has_value()
                       && !page->engine().operationsLoading();
            }))
            return -1;
        // repaint() paints before it returns, whereas update() would only queue the painting and
        // leave it out of the time.
        page->repaint();
        // Read before the page is deleted, so tearing it down is not counted.
        const double ms = msSince(timer);
        delete page;
        return ms;
    };
    // The same measurement for ImmoPage, which has a selection to wait for in place of a cascade.
    const auto openImmoFlow = [&]() -> double {
        QElapsedTimer timer;
        timer.start();
        auto *page = new ImmoPage(context, &window);
        page->resize(window.size());
        page->show();
        if (!waitFor([page] {
                return page->selection().isLoaded() && page->engine().catalog().has_value()
                       && !page->engine().operationsLoading();
            }))
            return -1;
        page->repaint();
        const double ms = msSince(timer);
        delete page;
        return ms;
    };
    // Six rounds, of which five are kept.
    for (int round = 0; round < kRounds + 1; ++round) {
        const double immo = openImmoFlow();
        const double tuning = openFlow(DraftFlow::Tuning);
        const double heavy = openFlow(DraftFlow::Heavy);
        if (tuning < 0 || heavy < 0 || immo < 0) {
            std::fprintf(stderr, "a request screen did not load\n");
            return 1;
        }
        // The reference needs no wait: the placeholder is built, sized and painted in one go, at
        // the same window size.
        QElapsedTimer timer;
        timer.start();
        auto *notFound = new NotFoundPage(context, {}, &window);
        notFound->resize(window.size());
        notFound->show();
        notFound->repaint();
        const double reference = msSince(timer);
        delete notFound;
        // The first round fills the cache; it does not count.
        if (round > 0) {
            open.push_back(tuning);
            openHeavy.push_back(heavy);
            openImmo.push_back(immo);
            placeholder.push_back(reference);
        }
    }

    // --- One tick, priced at once ---------------------------------------------------------
    auto *page = new CascadeFlowPage(context, DraftFlow::Tuning, &window);
    page->resize(window.size());
    page->show();
    // The cascade has to be loaded before chooseVehicle can walk its lists.
    waitFor([page] { return page->cascade().isLoaded() && page->engine().catalog().has_value(); });
    // Refers into the page, so it is valid only until the page is deleted after the last
    // submission.
    WizardEngine &engine = page->engine();
    chooseVehicle(page->cascade(), u"Audi"_s, u"Bosch EDC17C64"_s);
    // The available functions are read next, so the offer for the chosen ECU must have settled
    // first.
    waitFor([&engine] { return engine.offer().ecuPriced && !engine.operationsLoading(); });
    // Stage 1, DPF, EGR and DTC removal as the catalogue names them.
    QList<OperationId> ids;
    // The ids follow the order of the offer, not that of the codes listed here.
    for (const Operation &operation : engine.available()) {
        if (QStringList{u"STAGE1"_s, u"DPF-OFF"_s, u"EGR-OFF"_s, u"DTC-OFF"_s}.contains(
                operation.code))
            ids.append(operation.id);
    }
    if (ids.size() != 4) {
        std::fprintf(stderr, "the ECU offer lacks the measured functions\n");
        return 1;
    }
    std::vector<double> tick, bare;
    QNetworkAccessManager network;
    // With four ids, rounds 0 to 3 toggle each function once, rounds 4 to 7 go through them again
    // in the same order, and rounds 8 and 9 come back to the first two.
    for (int round = 0; round < kRounds * 2; ++round) {
        // Different selections each time, so no answer comes from the cache.
        const OperationId id = ids[round % ids.size()];
        // Done before the timer starts, so clearing the cached prices is not part of the tick.
        services.cache.remove(catalogqueries::prices());
        QElapsedTimer timer;
        timer.start();
        engine.toggleOperation(id);
        if (!waitFor([&engine] { return !engine.priceFetching(); }))
            return 1;
        // Painted synchronously, so the time ends with the total on screen and not with the
        // arrival of the price.
        page->page()->summary()->repaint();
        tick.push_back(msSince(timer));

        // Uses the engine's current ECU filter and functions, so the bare request asks about the
        // selection the tick has just made.
        QNetworkRequest request =
            ApiClient::baseRequest(server.url(u"/api/price"_s + engine.ecuFilter()));
        request.setRawHeader("Authorization", (u"Bearer "_s + token).toUtf8());
        request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
        const QByteArray body =
            QJsonDocument(operationIdsToJson(engine.operations())).toJson(QJsonDocument::Compact);
        // Restarted after the request and body are built, which leaves only sending and answering
        // in the bare figure.
        timer.restart();
        QNetworkReply *reply = network.post(request, body);
        waitFor([reply] { return reply->isFinished(); });
        bare.push_back(msSince(timer));
        // The caller owns a reply from QNetworkAccessManager and has to dispose of it.
        reply->deleteLater();
    }

    // --- Submitting three originals ---------------------------------------------------------
    std::vector<double> submit, curl;
    for (int round = 0; round < kRounds; ++round) {
        // Toggles the first function on only when none is chosen; an existing selection is kept.
        if (engine.operations().isEmpty())
            engine.toggleOperation(ids[0]);
        chooseVehicle(page->cascade(), u"Audi"_s, u"Bosch EDC17C64"_s);
        (void)engine.addFiles(originals);
        // Waits for a finished quote before the timer starts, so the figure covers the submission
        // and not the pricing.
        waitFor([&engine] {
            return engine.canSubmit() && engine.shownQuote().has_value() && !engine.priceFetching();
        });
        // Taken before submitting, while the draft is still the one being sent. It later
        // identifies this job in the server's list.
        const QString key = engine.draft().key;
        QElapsedTimer timer;
        timer.start();
        const auto done = orvtest::settle(engine.submit());
        if (done.failed() || engine.createdJobId().isEmpty() || !engine.problem().isEmpty()) {
            QStringList chosen;
            for (const OperationId &id : engine.operations())
                chosen << id.text();
            std::fprintf(stderr, "submission %d failed: %s (%s)\n", round,
                         qPrintable(engine.problem()), qPrintable(chosen.join(u',')));
            return 1;
        }
        submit.push_back(msSince(timer));

        // The same work with curl: three uploads, then the job with their ids.
        const QJsonArray jobs = control.get(u"/_dev/jobs?email="_s + seeded::kCredits).array();
        QJsonObject sent;
        for (const QJsonValue &job : jobs) {
            if (job.toObject().value("idempotencyKey"_L1).toString() == key)
                sent = job.toObject();
        }
        // Summed by runShell over four commands: three uploads and the job itself.
        double curlMs = 0;
        QJsonArray fileIds;
        for (const LocalFile &file : originals) {
            // The empty `Expect:` header stops curl from announcing a large body and waiting for
            // the server's go-ahead, which could add a pause to the upload.
            const QByteArray answer = runShell(
                u"curl -s -H 'Expect:' "_s + headers
                    + u" -H 'Content-Type: application/octet-stream' --data-binary @'"_s + file.path
                    + u"' '"_s
                    + server.url(u"/api/files?kind=original&name="_s + file.name).toString()
                    + u"'"_s,
                &curlMs);
            fileIds.append(QJsonDocument::fromJson(answer).object().value("id"_L1));
        }
        // The ids are read as integers and sent as strings, so 12 becomes "12".
        QStringList operations;
        for (const QJsonValue &operation : sent.value("requested"_L1).toArray())
            operations << QString::number(operation.toObject().value("id"_L1).toInteger());
        // Repeats the vehicle and functions of the client's job with the files curl uploaded. The
        // suffix on the idempotency key makes this a new submission; the same key would mark it as
        // a repeat of the client's.
        QJsonObject body{{"vehicle"_L1, sent.value("vehicle"_L1)},
                         {"operations"_L1, QJsonArray::fromStringList(operations)},
                         {"files"_L1, fileIds},
                         {"acceptedUnits"_L1, QJsonValue()},
                         {"priceFingerprint"_L1, QJsonValue()},
                         {"walletKind"_L1, u"credits"_s},
                         {"idempotencyKey"_L1, key + u"-curl"_s}};
        // Passing the body through a file spares quoting JSON for the shell. Writing it happens
        // outside the timed commands.
        const QString bodyPath = services.client.dir.filePath(u"job.json"_s);
        QFile bodyFile(bodyPath);
        bodyFile.open(QIODevice::WriteOnly);
        bodyFile.write(QJsonDocument(body).toJson(QJsonDocument::Compact));
        bodyFile.close();
        runShell(u"curl -s -o /dev/null "_s + headers
                     + u" -H 'Content-Type: application/json' --data-binary @'"_s + bodyPath
                     + u"' '"_s + server.url(u"/api/jobs"_s).toString() + u"'"_s,
                 &curlMs);
        curl.push_back(curlMs);
    }
    delete page;

    // Each ratio divides two medians and is not a median of per-round ratios: 120 ms against 100
    // ms prints 1.20. The targets are only printed; the exit code does not depend on them.
    std::printf(
        "  submit 3 x 16 MiB originals: client %.0f ms, 3 curl uploads + curl POST %.0f ms, "
        "ratio %.2f (target <= 1.3)\n",
        median(submit), median(curl), median(submit) / median(curl));
    std::printf("  open /tuning, data cached: %.1f ms, placeholder screen %.1f ms, ratio %.2f "
                "(target <= 4)\n",
                median(open), median(placeholder), median(open) / median(placeholder));
    std::printf("  open /heavy, data cached: %.1f ms, placeholder screen %.1f ms, ratio %.2f "
                "(target <= 4)\n",
                median(openHeavy), median(placeholder), median(openHeavy) / median(placeholder));
    std::printf("  open /immo, data cached: %.1f ms, placeholder screen %.1f ms, ratio %.2f "
                "(target <= 4)\n",
                median(openImmo), median(placeholder), median(openImmo) / median(placeholder));
    std::printf("  one priced tick to painted total: %.1f ms, bare POST /price %.1f ms, ratio %.2f "
                "(target <= 1.5)\n",
                median(tick), median(bare), median(tick) / median(bare));
    return 0;
}
