// The jobs list's figures with 5,000 jobs (ten pages) read from the local server: the client's
// own work on the pages (reading them, merging and ordering, the rows of the list kit, the first
// paint of the table) against a bare QJsonDocument parse of the same pages in the same run, and
// the growth of the peak resident memory while the client holds and shows them.
#include "core/i18n/i18nprovider.h"
#include "core/query/querycache.h"
#include "core/storage/memorystore.h"
#include "core/storage/preferencestore.h"
#include "jobs/list/joblistmodel.h"
#include "shell/navigation.h"
#include "shell/ui/listmodel.h"
#include "shell/ui/listtable.h"
#include "shell/ui/theme.h"
#include "tests/devserver/serverclient.h"
#include "tests/jobs/fakelive.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;
using namespace orv;
using namespace orv::jobs;

namespace {

constexpr int kJobs = 5000;
constexpr int kRounds = 7;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// The peak resident set of this process so far, in KiB (VmHWM).
qint64 peakRssKiB()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Runs the event loop until nothing is being read, waking for every event rather than polling
// at intervals (which would add up to its interval to the figure).
bool settle(const JobListModel &model)
{
    QElapsedTimer bound;
    bound.start();
    while (model.isFetching()) {
        if (bound.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// One round of the client's work: every page through the model (parse, merge, order, rows),
// then the table painted once.
double clientRound(const QList<QByteArray> &bodies, I18nProvider &i18n)
{
    QueryCache cache;
    Navigation navigation(u"/jobs"_s);
    FakeLive live;
    QElapsedTimer timer;
    timer.start();
    JobListModel model(cache, navigation, live, i18n,
                       [&bodies](QString, QString, QString, int skip) -> QCoro::Task<QJsonValue> {
                           const QByteArray body = bodies.value(skip / JobListModel::kPageSize);
                           co_return QJsonDocument::fromJson(body).array();
                       });
    bool settled = settle(model);
    while (settled && model.hasMore()) {
        model.loadMore();
        settled = settle(model);
    }
    ui::ListTable table;
    table.setModel(model.tableModel());
    table.resize(1300, 880);
    table.show();
    table.repaint();
    const double ms = msSince(timer);
    if (!settled || model.rows().size() != kJobs)
        std::fprintf(stderr, "expected %d rows, got %lld\n", kJobs,
                     static_cast<long long>(model.rows().size()));
    return ms;
}

double parseRound(const QList<QByteArray> &bodies)
{
    QElapsedTimer timer;
    timer.start();
    qsizetype entries = 0;
    for (const QByteArray &body : bodies)
        entries += QJsonDocument::fromJson(body).array().size();
    const double ms = msSince(timer);
    if (entries != kJobs)
        std::fprintf(stderr, "parsed %lld entries\n", static_cast<long long>(entries));
    return ms;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    theme::apply(app);
    ServerProcess server;
    if (!server.start({u"--seed"_s, u"test"_s})) {
        std::fprintf(stderr, "local server: %s\n", qPrintable(server.error()));
        return 1;
    }
    ServerClient control(server);
    control.post(u"/_dev/jobs/generate"_s,
                 {{u"email"_s, seeded::kCredits}, {u"count"_s, kJobs}, {u"seed"_s, 5}});
    const QString token = accessOf(control.signIn(seeded::kCredits, seeded::kCreditsPassword));
    QList<QByteArray> bodies;
    for (int skip = 0; skip < kJobs; skip += JobListModel::kPageSize)
        bodies << control.get(u"/api/jobs?skip=%1&take=500"_s.arg(skip), token).body;
    // The answer after the last full page: empty, as the server sends it.
    bodies << control.get(u"/api/jobs?skip=%1&take=500"_s.arg(kJobs), token).body;

    MemoryStore store;
    PreferenceStore prefs(store, u"en"_s);
    I18nProvider i18n(prefs, I18nProvider::kResourceFolder.toString());
    i18n.setLang(u"en"_s);

    const qint64 peakBefore = peakRssKiB();
    std::vector<double> client;
    std::vector<double> parse;
    for (int round = 0; round < kRounds; ++round) {
        parse.push_back(parseRound(bodies));
        client.push_back(clientRound(bodies, i18n));
        QCoreApplication::processEvents();
    }
    const qint64 growth = peakRssKiB() - peakBefore;

    const double clientMs = median(client);
    const double parseMs = median(parse);
    std::printf("  %d jobs in %lld pages, medians of %d rounds\n", kJobs,
                static_cast<long long>(bodies.size() - 1), kRounds);
    std::printf("  client work (parse, merge, order, rows, first paint): %.1f ms, bare "
                "QJsonDocument parse %.1f ms, ratio %.2f (target <= 2)\n",
                clientMs, parseMs, clientMs / parseMs);
    std::printf("  peak resident memory growth: %.1f MB (target <= 15)\n", growth / 1024.0);
    return 0;
}
