// The job detail's figure: a job of 1,000 messages, from the moment its record arrives (the
// answer's bytes) until the Chat tab is painted, against a bare QJsonDocument parse of the same
// bytes in the same run. Medians of several rounds; the target is at most three times the parse.
#include "jobs/detail/chattab.h"
#include "jobs/detail/jobdetailbackend.h"
#include "jobs/detail/jobdetailmodel.h"
#include "jobs/detail/jobdetailpage.h"
#include "shell/services/liveupdates.h"
#include "tests/jobs/jobdetailfakes.h"
#include "tests/requests/widgetfixture.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListView>
#include <QtWidgets/QScrollArea>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;
using namespace orv;

namespace {

constexpr int kRounds = 7;
const int kPerfRounds = qEnvironmentVariableIntValue("ORV_BENCH_ROUNDS");
constexpr int kMessages = 1000;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QByteArray recordBytes()
{
    QJsonArray messages;
    for (int i = 0; i < kMessages; ++i) {
        QJsonArray files;
        if (i % 10 == 0)
            files.append(QJsonObject{{u"id"_s, u"file-%1"_s.arg(i)},
                                     {u"name"_s, u"log-%1.pdf"_s.arg(i)},
                                     {u"size"_s, 48000 + i},
                                     {u"kind"_s, u"chat"_s},
                                     {u"downloadable"_s, true}});
        messages.append(QJsonObject{
            {u"id"_s, u"m-%1"_s.arg(i)},
            {u"automatic"_s, i % 20 == 0},
            {u"authorId"_s, i % 2 ? 7 : 12},
            {u"author"_s, i % 2 ? u"Officina Rossi"_s : u"Marco (tecnico)"_s},
            {u"at"_s, u"2025-03-01T10:%1:00Z"_s.arg(i % 60, 2, 10, QChar(u'0'))},
            {u"body"_s, i % 7 == 0 ? u"Buongiorno,\nallego il log della prova su strada numero %1, "
                                     u"con la mappa caricata ieri sera. Tutto regolare fino a 4000 "
                                     u"giri, poi un leggero vuoto."_s.arg(i)
                                   : u"Messaggio %1: ricevuto, procediamo."_s.arg(i)},
            {u"files"_s, files},
            {u"readByOther"_s, i % 3 == 0}});
    }
    const QJsonObject record{{u"id"_s, u"J-1"_s},
                             {u"reference"_s, u"ORV-2025-00042"_s},
                             {u"label"_s, u"In lavorazione"_s},
                             {u"operational"_s, u"working"_s},
                             {u"lastActivity"_s, u"2025-03-02T10:00:00Z"_s},
                             {u"vehicle"_s, QJsonObject{{u"brand"_s, u"Audi"_s},
                                                        {u"model"_s, u"A4"_s},
                                                        {u"ecu"_s, u"Bosch EDC17C64"_s}}},
                             {u"messages"_s, messages}};
    return QJsonDocument(record).toJson(QJsonDocument::Compact);
}

// The server's answer as the API client turns it into a record: the bytes parsed, then read.
class BytesBackend final : public orvtest::ScriptedJobBackend {
public:
    QByteArray bytes;
    orvtest::Gate *gate = nullptr;

    QCoro::Task<jobs::Job> job(QString) override
    {
        QCoro::Task<void> wait = orvtest::passGate(gate);
        co_await std::move(wait);
        // As the server's backend does: the record is read from the answer's text.
        QCoro::Task<jobs::Job> reading = readJobAnswerAside(bytes);
        jobs::Job job = co_await std::move(reading);
        co_return jobs::Job(job);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QByteArray bytes = recordBytes();

    std::vector<double> parse;
    std::vector<double> painted;
    std::vector<double> ready;
    for (int round = 0; round < (kPerfRounds > 0 ? kPerfRounds : kRounds); ++round) {
        {
            QElapsedTimer timer;
            timer.start();
            const QJsonDocument document = QJsonDocument::fromJson(bytes);
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            if (!document.isObject())
                return 1;
            parse.push_back(ms);
        }
        {
            orvtest::WidgetServices fixture(u"en"_s);
            orvtest::RecordingLive live;
            ScreenContext context{fixture.context, live};
            fixture.services.navigation.go(u"/jobs/J-1?tab=Chat"_s);
            auto backend = std::make_shared<BytesBackend>();
            backend->bytes = bytes;
            orvtest::Gate gate;
            backend->gate = &gate;
            // Hosted as the window's content area hosts a screen: no frame of its own.
            QScrollArea window;
            window.setFrameShape(QFrame::NoFrame);
            window.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            window.setWidgetResizable(true);
            auto *page = new JobDetailPage(context, u"J-1"_s, backend);
            page->setUserIdSource([] { return u"7"_s; });
            window.setWidget(page);
            window.resize(1360, 880);
            window.show();
            QCoreApplication::processEvents();

            QElapsedTimer timer;
            timer.start();
            gate.open();
            while (page->model().status() != JobDetailModel::Status::Ready)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            ready.push_back(double(timer.nsecsElapsed()) / 1e6);
            window.repaint();
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            if (!page->chatTab() || page->chatTab()->messageView()->model()->rowCount() != 950)
                return 2;
            // The frame counts only if it shows the conversation's newest message: a tab whose
            // rows come a few turns later would look done here while the user still waits.
            const QListView *view = page->chatTab()->messageView();
            const QRect newest = view->visualRect(view->model()->index(949, 0));
            if (!newest.isValid() || !view->viewport()->rect().contains(newest.bottomLeft()))
                return 3;
            painted.push_back(ms);
        }
    }
    const double reference = median(parse);
    const double figure = median(painted);
    std::printf("job detail, %d messages (%lld bytes): record to painted Chat tab %.2f ms, "
                "bare parse %.2f ms, ratio %.2f (target <= 3); of which until the tab is built "
                "%.2f ms\n",
                kMessages, static_cast<long long>(bytes.size()), figure, reference,
                figure / reference, median(ready));
    return 0;
}
