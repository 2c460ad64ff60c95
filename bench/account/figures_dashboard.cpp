// The dashboard's figure on loopback: from the sign-in until the screen is painted with its data
// (Me, 500 jobs, the immobilizer menu), against the sign-in round trip alone measured
// in the same run. Every round starts from empty caches, as after a start of the program.
#include "account/dashboard/dashboardmodel.h"
#include "account/dashboard/dashboardpage.h"
#include "core/async/detached.h"
#include "core/session/sessionprovider.h"
#include "shell/services/liveupdates.h"
#include "shell/ui/theme.h"
#include "tests/support/shellfixture.h"

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;
using namespace orv;

namespace {

constexpr int kJobs = account::DashboardModel::kTake;
constexpr int kRounds = 7;

// Nothing live: the dashboard's unread counter reads an empty set.
class QuietLive final : public LiveUpdates {
public:
    [[nodiscard]] bool connected() const override { return false; }
    [[nodiscard]] QSet<QString> unreadJobs() const override { return {}; }
    [[nodiscard]] qint64 seen(const QString &, const QString &) const override { return 0; }
    [[nodiscard]] QCoro::Task<void> markSeen(QString, QString, qint64) override { co_return; }
    void sync() override {}
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Runs the event loop until `done`, waking for every event rather than polling at intervals.
bool waitFor(const std::function<bool()> &done)
{
    QElapsedTimer bound;
    bound.start();
    while (!done()) {
        if (bound.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

bool signIn(orvtest::ShellServices &services)
{
    bool finished = false;
    bool failed = false;
    runDetached(
        services.session.signIn(seeded::kCredits, seeded::kCreditsPassword, false),
        &services.session, [&finished] { finished = true; },
        [&finished, &failed](std::exception_ptr) {
            finished = true;
            failed = true;
        });
    return waitFor([&finished] { return finished; }) && !failed;
}

double signInRound(const ServerProcess &server)
{
    orvtest::ShellServices services(server, u"en"_s);
    QElapsedTimer timer;
    timer.start();
    const bool ok = signIn(services);
    const double ms = msSince(timer);
    if (!ok)
        std::fprintf(stderr, "sign-in failed\n");
    return ms;
}

double dashboardRound(const ServerProcess &server)
{
    orvtest::ShellServices services(server, u"en"_s);
    QuietLive live;
    QElapsedTimer timer;
    timer.start();
    if (!signIn(services)) {
        std::fprintf(stderr, "sign-in failed\n");
        return 0;
    }
    ScreenContext context{services.context(), live};
    account::DashboardPage page(context);
    page.resize(1300, 1400);
    page.show();
    const account::DashboardModel &model = page.model();
    const bool loaded = waitFor([&model] {
        return !model.jobsLoading()
               && model.menuState() == account::DashboardModel::MenuState::Ready;
    });
    page.repaint();
    const double ms = msSince(timer);
    if (!loaded || model.rows().size() != kJobs)
        std::fprintf(stderr, "dashboard not loaded (%lld rows)\n",
                     static_cast<long long>(model.rows().size()));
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

    // One round of each first, so that one-time costs of the process (fonts, the brand file,
    // the network stack) weigh on neither figure.
    dashboardRound(server);
    std::vector<double> signIns;
    std::vector<double> dashboards;
    for (int round = 0; round < kRounds; ++round) {
        signIns.push_back(signInRound(server));
        dashboards.push_back(dashboardRound(server));
    }
    const double signInMs = median(signIns);
    const double dashboardMs = median(dashboards);
    std::printf("  %d jobs, medians of %d rounds on loopback\n", kJobs, kRounds);
    std::printf("  sign-in to dashboard painted with Me, jobs and the immobilizer menu: %.1f ms, "
                "sign-in round trip alone %.1f ms, ratio %.2f (target <= 3)\n",
                dashboardMs, signInMs, dashboardMs / signInMs);
    return 0;
}
