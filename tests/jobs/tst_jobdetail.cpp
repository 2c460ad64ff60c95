// The job detail screen over a scripted server: the tab choice and the address, seen marking
// against the window's visibility, the not-found card, the Details tab's originals, the chat
// composer's sending rules, downloads, and pictures of every tab, wide and narrow, in both
// languages (<build>/screenshots/jobdetail/<tab>-<lang>-<wide|narrow>.png).
#include "core/query/querycache.h"
#include "jobs/detail/chatcomposer.h"
#include "jobs/detail/chatlist.h"
#include "jobs/detail/chattab.h"
#include "jobs/detail/detailstab.h"
#include "jobs/detail/jobdetailmodel.h"
#include "jobs/detail/jobdetailpage.h"
#include "jobs/detail/jobfilerow.h"
#include "jobs/detail/jobheader.h"
#include "jobs/detail/originalssender.h"
#include "jobs/detail/timelinetab.h"
#include "jobs/jobqueries.h"
#include "requests/widgets/filedroparea.h"
#include "shell/ui/button.h"
#include "shell/ui/emptystate.h"
#include "shell/ui/listmodel.h"
#include "shell/ui/progressbar.h"
#include "shell/ui/tabs.h"
#include "tests/jobs/jobdetailfakes.h"
#include "tests/requests/widgetfixture.h"
#include "tests/shell/uitest.h"

#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListView>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

using namespace Qt::StringLiterals;
using namespace orv;
using orv::jobs::JobTab;
using orvtest::Gate;
using orvtest::RecordingLive;
using orvtest::ScriptedJobBackend;

namespace {

const QString kJob = u"J-7"_s;
const QString kMe = u"7"_s;

QJsonObject message(int id, bool automatic, const QJsonValue &authorId, const QString &body,
                    const QJsonArray &files = {}, bool read = false)
{
    return {{u"id"_s, id},
            {u"automatic"_s, automatic},
            {u"authorId"_s, authorId},
            {u"author"_s, authorId == QJsonValue(7) ? u"Officina Rossi"_s : u"Marco (tecnico)"_s},
            {u"at"_s, QStringLiteral("2025-03-0%1T10:%2:00Z").arg(1 + id % 8).arg(10 + id % 40)},
            {u"body"_s, body},
            {u"files"_s, files},
            {u"readByOther"_s, read}};
}

QJsonObject record(const QString &operational = u"working"_s, const QJsonObject &unread = {})
{
    const QJsonArray files{
        QJsonObject{{u"id"_s, u"f1"_s},
                    {u"name"_s, u"EDC17C64_original_read.bin"_s},
                    {u"size"_s, 2097152},
                    {u"kind"_s, u"original"_s},
                    {u"createdAt"_s, u"2025-03-01T09:12:00Z"_s},
                    {u"downloadable"_s, true}},
        QJsonObject{{u"id"_s, u"f2"_s},
                    {u"name"_s, u"tuned.bin"_s},
                    {u"size"_s, 2097152},
                    {u"kind"_s, u"delivery"_s},
                    {u"downloadable"_s, false}},
    };
    const QJsonArray attachment{QJsonObject{{u"id"_s, u"f3"_s},
                                            {u"name"_s, u"dyno.pdf"_s},
                                            {u"size"_s, 48000},
                                            {u"kind"_s, u"chat"_s},
                                            {u"downloadable"_s, true}}};
    const QJsonArray messages{
        message(1, true, 0, u"received"_s),
        message(2, true, 0, u"Listino accettato all'invio"_s),
        message(3, false, 7, u"Buongiorno,\nvettura con 180k km, frizione nuova."_s, {}, true),
        message(4, false, 12, u"Ricevuto, iniziamo oggi. Le mando il grafico a banco."_s,
                attachment),
        message(5, true, 0, u"start"_s),
        message(6, false, 7, u"Perfetto, grazie!"_s),
    };
    return {
        {u"id"_s, kJob},
        {u"reference"_s, u"ORV-2025-00042"_s},
        {u"label"_s, u"In lavorazione"_s},
        {u"createdAt"_s, u"2025-03-01T09:10:00Z"_s},
        {u"lastActivity"_s, u"2025-03-02T10:00:00Z"_s},
        {u"vehicle"_s, QJsonObject{{u"category"_s, u"Auto"_s},
                                   {u"brand"_s, u"Audi"_s},
                                   {u"model"_s, u"A4 B8"_s},
                                   {u"engine"_s, u"2.0 TDI 143"_s},
                                   {u"ecu"_s, u"Bosch EDC17C64"_s},
                                   {u"year"_s, u"2012"_s},
                                   {u"power"_s, u"143"_s},
                                   {u"powerUnit"_s, u"HP"_s},
                                   {u"tool"_s, u"KESS3"_s},
                                   {u"method"_s, u"OBD"_s},
                                   {u"plate"_s, u"AB123CD"_s},
                                   {u"notes"_s, u"Richiesta mappa eco.\nNessuna spia accesa."_s}}},
        {u"operational"_s, operational},
        {u"quoteNeedsAcceptance"_s, false},
        {u"quoteState"_s, u"pending"_s},
        {u"priceUnits"_s, 240},
        {u"walletKind"_s, u"credits"_s},
        {u"pricingTierName"_s, u"Listino base"_s},
        {u"requested"_s, QJsonArray{QJsonObject{{u"id"_s, 1}, {u"name"_s, u"Stage 1"_s}},
                                    QJsonObject{{u"id"_s, 2}, {u"name"_s, u"DPF off"_s}}}},
        {u"files"_s, files},
        {u"messages"_s, messages},
        {u"unread"_s, unread}};
}

// The screen as the shell hosts it, over a scripted server, at `address`.
struct Screen {
    explicit Screen(const QString &address, const QJsonObject &answer = record(),
                    const QString &lang = u"en"_s, QSize size = {1360, 880}, bool show = true)
        : fixture(lang)
        , backend(std::make_shared<ScriptedJobBackend>())
    {
        backend->record = answer;
        fixture.services.navigation.go(address);
        context = std::make_unique<ScreenContext>(ScreenContext{fixture.context, live});
        window.setWidgetResizable(true);
        page = new JobDetailPage(*context, kJob, backend);
        page->setUserIdSource([] { return kMe; });
        window.setWidget(page);
        window.resize(size);
        if (show)
            window.show();
    }

    [[nodiscard]] bool ready() const
    {
        return QTest::qWaitFor(
            [this] { return page->model().status() == JobDetailModel::Status::Ready; });
    }
    [[nodiscard]] JobTab tab() const { return page->model().currentTab(); }
    [[nodiscard]] Navigation &navigation() { return fixture.services.navigation; }
    [[nodiscard]] QueryCache &cache() { return fixture.services.cache; }
    [[nodiscard]] const QList<Toast> &toasts() { return fixture.feedback.toasts(); }

    // The server's record changed and an event told the client.
    bool update(const QJsonObject &answer)
    {
        const int reads = backend->jobReads;
        backend->record = answer;
        cache().invalidate(jobqueries::job(kJob));
        return QTest::qWaitFor([&] {
            return backend->jobReads > reads && !cache().isFetching(jobqueries::job(kJob));
        });
    }

    LocalFile file(const QString &name, qint64 size = 2048)
    {
        QFile out(dir.filePath(name));
        if (out.open(QIODevice::WriteOnly))
            out.write(QByteArray(size, 'E'));
        out.close();
        return LocalFile::fromPath(dir.filePath(name));
    }

    orvtest::WidgetServices fixture;
    RecordingLive live;
    std::shared_ptr<ScriptedJobBackend> backend;
    std::unique_ptr<ScreenContext> context;
    QScrollArea window;
    JobDetailPage *page = nullptr;
    QTemporaryDir dir;
};

QJsonObject unread(std::initializer_list<std::pair<const char *, int>> sections)
{
    QJsonObject map;
    for (const auto &[name, sequence] : sections)
        map.insert(QLatin1StringView(name), sequence);
    return map;
}

void pressEnter(QWidget *editor, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(editor, Qt::Key_Return, modifiers);
}

} // namespace

class TstJobDetail final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        orv::test::prepareUi();
        QDir().mkpath(u"screenshots/jobdetail"_s);
    }

    void tabOnOpening_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QJsonObject>("unread");
        QTest::addColumn<JobTab>("expected");
        QTest::newRow("nothing unread") << u"/jobs/J-7"_s << QJsonObject() << JobTab::Details;
        QTest::newRow("delivery before chat")
            << u"/jobs/J-7"_s << unread({{"Chat", 3}, {"Delivery", 1}}) << JobTab::Delivery;
        QTest::newRow("chat before quote")
            << u"/jobs/J-7"_s << unread({{"Quote", 2}, {"Chat", 3}}) << JobTab::Chat;
        QTest::newRow("requests alone")
            << u"/jobs/J-7"_s << unread({{"Requests", 1}}) << JobTab::Requests;
        QTest::newRow("details unread stays on details")
            << u"/jobs/J-7"_s << unread({{"Details", 4}}) << JobTab::Details;
        QTest::newRow("tab=Chat wins over unread delivery")
            << u"/jobs/J-7?tab=Chat"_s << unread({{"Delivery", 1}}) << JobTab::Chat;
        QTest::newRow("unknown tab opens details, no automatic choice")
            << u"/jobs/J-7?tab=Bogus"_s << unread({{"Delivery", 1}}) << JobTab::Details;
        QTest::newRow("timeline by address")
            << u"/jobs/J-7?tab=Timeline"_s << QJsonObject() << JobTab::Timeline;
    }
    void tabOnOpening()
    {
        QFETCH(QString, address);
        QFETCH(QJsonObject, unread);
        QFETCH(JobTab, expected);
        Screen screen(address, record(u"working"_s, unread));
        QVERIFY(screen.ready());
        QCOMPARE(screen.tab(), expected);
        QCOMPARE(screen.page->tabs()->currentIndex(), int(expected));
        // The automatic choice leaves the address as it was.
        QCOMPARE(screen.navigation().current().toString(), address);
    }

    void userPickStaysAndReplacesTheAddress()
    {
        Screen screen(u"/jobs/J-7"_s);
        QVERIFY(screen.ready());
        const qsizetype history = screen.navigation().historySize();
        QTest::mouseClick(screen.page->tabs()->tabButton(int(JobTab::Timeline)), Qt::LeftButton);
        QCOMPARE(screen.tab(), JobTab::Timeline);
        QVERIFY(screen.page->timelineTab());
        QCOMPARE(screen.navigation().current().toString(), u"/jobs/J-7?tab=Timeline"_s);
        QCOMPARE(screen.navigation().historySize(), history);
        // News in the delivery and the chat later never move the tab.
        QVERIFY(screen.update(record(u"delivered"_s, unread({{"Delivery", 2}, {"Chat", 9}}))));
        QCOMPARE(screen.tab(), JobTab::Timeline);
        QVERIFY(screen.page->tabs()->tabDot(int(JobTab::Delivery)));
        QVERIFY(!screen.page->tabs()->tabDot(int(JobTab::Timeline)));
    }

    void pickBeforeTheRecordEndsTheAutomaticChoice()
    {
        Screen screen(u"/jobs/J-7"_s, record(u"working"_s, unread({{"Delivery", 1}})));
        // The header is not there yet; the model takes the pick all the same.
        screen.page->model().pickTab(JobTab::Chat);
        QVERIFY(screen.ready());
        QCOMPARE(screen.tab(), JobTab::Chat);
    }

    void seenMarking()
    {
        Screen screen(u"/jobs/J-7?tab=Timeline"_s,
                      record(u"working"_s, unread({{"Details", 5}, {"Chat", 2}})));
        QVERIFY(screen.ready());
        // The Timeline shows the Details section.
        QTRY_COMPARE(screen.live.marks, QStringList{u"J-7:Details:5"_s});
        QVERIFY(!screen.page->tabs()->tabDot(int(JobTab::Details)));
        QVERIFY(screen.page->tabs()->tabDot(int(JobTab::Chat)));

        // Hidden: news are not marked; shown again: at once.
        screen.window.hide();
        QVERIFY(screen.update(record(u"working"_s, unread({{"Details", 6}, {"Chat", 2}}))));
        QCoreApplication::processEvents();
        QCOMPARE(screen.live.marks.size(), 1);
        screen.window.show();
        QTRY_COMPARE(screen.live.marks.size(), 2);
        QCOMPARE(screen.live.marks.last(), u"J-7:Details:6"_s);

        // Minimised counts as hidden.
        screen.window.showMinimized();
        QVERIFY(screen.update(record(u"working"_s, unread({{"Details", 7}, {"Chat", 2}}))));
        QCoreApplication::processEvents();
        QCOMPARE(screen.live.marks.size(), 2);
        screen.window.showNormal();
        QTRY_COMPARE(screen.live.marks.last(), u"J-7:Details:7"_s);
    }

    void noMarkWhileNeverShown()
    {
        Screen screen(u"/jobs/J-7?tab=Chat"_s, record(u"working"_s, unread({{"Chat", 3}})), u"en"_s,
                      {1360, 880}, false);
        QVERIFY(screen.ready());
        QCoreApplication::processEvents();
        QVERIFY(screen.live.marks.isEmpty());
        screen.window.show();
        QTRY_COMPARE(screen.live.marks, QStringList{u"J-7:Chat:3"_s});
    }

    void failedMarkIsTriedAgainOnTheNextChange()
    {
        Screen screen(u"/jobs/J-7?tab=Chat"_s, record(u"working"_s, unread({{"Chat", 3}})), u"en"_s,
                      {1360, 880}, false);
        screen.live.failMarks = true;
        screen.window.show();
        QVERIFY(screen.ready());
        QTRY_COMPARE(screen.live.marks.size(), 1);
        QVERIFY(screen.page->tabs()->tabDot(int(JobTab::Chat)));
        screen.live.failMarks = false;
        QVERIFY(screen.update(record(u"working"_s, unread({{"Chat", 3}}))));
        QTRY_COMPARE(screen.live.marks.size(), 2);
        QTRY_VERIFY(!screen.page->tabs()->tabDot(int(JobTab::Chat)));
    }

    void notFoundOnlyWithoutARecord()
    {
        auto backend = std::make_shared<ScriptedJobBackend>();
        backend->jobFailure = ApiError(u"not_found"_s, u"Non trovato"_s, 404);
        orvtest::WidgetServices fixture(u"en"_s);
        RecordingLive live;
        ScreenContext context{fixture.context, live};
        JobDetailPage page(context, kJob, backend);
        QTRY_COMPARE(page.model().status(), JobDetailModel::Status::NotFound);
        QVERIFY(page.notFoundCard()->isVisibleTo(&page));

        // A record held survives a failed refetch.
        Screen held(u"/jobs/J-7"_s);
        QVERIFY(held.ready());
        held.backend->jobFailure = ApiError(u"server"_s, u"Errore"_s, 404);
        held.cache().invalidate(jobqueries::job(kJob));
        QTRY_VERIFY(!held.cache().isFetching(jobqueries::job(kJob)));
        QCOMPARE(held.page->model().status(), JobDetailModel::Status::Ready);
        QVERIFY(held.page->contentPanel()->isVisible());

        // No id: nothing is asked.
        JobDetailPage empty(context, QString(), backend);
        QCOMPARE(empty.model().status(), JobDetailModel::Status::NotFound);
    }

    void header_data()
    {
        QTest::addColumn<QString>("operational");
        QTest::addColumn<bool>("needsAcceptance");
        QTest::addColumn<QString>("quoteState");
        QTest::addColumn<QString>("price");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("catalogue price shows whatever the quote state")
            << u"working"_s << false << u"pending"_s << u"120 credits"_s << false;
        QTest::newRow("quote waiting shows a dash")
            << u"received"_s << true << u"sent"_s << u"—"_s << false;
        QTest::newRow("quote accepted")
            << u"working"_s << true << u"accepted"_s << u"120 credits"_s << false;
        QTest::newRow("cancelled shows the notice")
            << u"cancelled"_s << true << u"rejected"_s << u"—"_s << true;
    }
    void header()
    {
        QFETCH(QString, operational);
        QFETCH(bool, needsAcceptance);
        QFETCH(QString, quoteState);
        QFETCH(QString, price);
        QFETCH(bool, cancelled);
        QJsonObject answer = record(operational);
        answer.insert(u"quoteNeedsAcceptance"_s, needsAcceptance);
        answer.insert(u"quoteState"_s, quoteState);
        Screen screen(u"/jobs/J-7"_s, answer);
        QVERIFY(screen.ready());
        JobHeader *header = screen.page->header();
        QCOMPARE(header->priceLabel()->text(), price);
        QCOMPARE(header->referenceLabel()->text(), u"ORV-2025-00042"_s);
        QCOMPARE(header->headingLabel()->text(), u"Audi A4 B8 2.0 TDI 143"_s);
        QCOMPARE(header->subtitleLabel()->text(), u"Bosch EDC17C64 · AB123CD"_s);
        QCOMPARE(header->stageBar()->isVisibleTo(header), !cancelled);
        QCOMPARE(header->cancelledNotice()->isVisibleTo(header), cancelled);
        QCOMPARE(screen.page->tabs()->tabCount(int(JobTab::Chat)), 3);
    }

    void detailsShowTheVehicleAsSubmitted()
    {
        QJsonObject answer = record();
        QJsonObject vehicle = answer.value(u"vehicle"_s).toObject();
        vehicle.insert(u"power"_s, u""_s);
        vehicle.insert(u"category"_s, u"Movimento terra"_s);
        answer.insert(u"vehicle"_s, vehicle);
        Screen screen(u"/jobs/J-7"_s, answer);
        QVERIFY(screen.ready());
        const QStringList lines = screen.page->detailsTab()->vehicleLines();
        QVERIFY(lines.contains(u"Category = Construction"_s));
        QVERIFY(lines.contains(u"Agreed price tier = Base price list"_s));
        // A unit without a power is no line.
        QVERIFY(std::none_of(lines.cbegin(), lines.cend(),
                             [](const QString &line) { return line.startsWith(u"Power"); }));
        auto *notes = screen.page->findChild<QLabel *>(u"vehicle-notes"_s);
        QVERIFY(notes);
        QCOMPARE(notes->text(), u"Richiesta mappa eco.\nNessuna spia accesa."_s);
        QCOMPARE(notes->textFormat(), Qt::PlainText);
        // Only originals are listed.
        QCOMPARE(screen.page->detailsTab()->fileRows().size(), 1);
    }

    void dropAreaOnlyWhileTheJobTakesOriginals_data()
    {
        QTest::addColumn<QString>("operational");
        QTest::addColumn<bool>("shown");
        QTest::newRow("received") << u"received"_s << true;
        QTest::newRow("waiting") << u"waiting"_s << true;
        QTest::newRow("working") << u"working"_s << true;
        QTest::newRow("revision") << u"revision"_s << false;
        QTest::newRow("verification") << u"verification"_s << false;
        QTest::newRow("delivered") << u"delivered"_s << false;
        QTest::newRow("closed") << u"closed"_s << false;
        QTest::newRow("cancelled") << u"cancelled"_s << false;
    }
    void dropAreaOnlyWhileTheJobTakesOriginals()
    {
        QFETCH(QString, operational);
        QFETCH(bool, shown);
        Screen screen(u"/jobs/J-7"_s, record(operational));
        QVERIFY(screen.ready());
        QCOMPARE(screen.page->detailsTab()->dropArea()->isVisible(), shown);
    }

    void newOriginalsUploadOnceAndPost()
    {
        Screen screen(u"/jobs/J-7"_s);
        QVERIFY(screen.ready());
        DetailsTab *details = screen.page->detailsTab();
        const LocalFile first = screen.file(u"v2.bin"_s);
        Q_EMIT details->dropArea()->filesChosen({first, screen.file(u"v3.bin"_s), first});
        QCOMPARE(screen.page->originals().entries().size(), 2);
        QTRY_VERIFY(details->sendButton()->isVisible());

        Gate gate;
        screen.backend->uploadGate = &gate;
        QTest::mouseDClick(details->sendButton(), Qt::LeftButton);
        QTest::mouseClick(details->sendButton(), Qt::LeftButton);
        QVERIFY(screen.page->originals().send() == false);
        QCOMPARE(screen.backend->uploads, QStringList{u"original:v2.bin"_s});
        QVERIFY(details->dropArea()->isDisabled());
        const int reads = screen.backend->jobReads;
        gate.open();
        QTRY_COMPARE(screen.backend->originals.size(), 1);
        QCOMPARE(screen.backend->originals[0], (QStringList{u"f1"_s, u"f2"_s}));
        QCOMPARE(screen.backend->uploads.size(), 2);
        QTRY_VERIFY(screen.page->originals().entries().isEmpty());
        QCOMPARE(screen.toasts().last().title, u"New original file sent."_s);
        QTRY_VERIFY(screen.backend->jobReads > reads);
    }

    void failedOriginalsKeepTheList()
    {
        Screen screen(u"/jobs/J-7"_s);
        QVERIFY(screen.ready());
        Q_EMIT screen.page->detailsTab()->dropArea()->filesChosen({screen.file(u"v2.bin"_s)});
        screen.backend->uploadFailure = ApiError(u"network"_s, u"Trasferimento interrotto."_s, 0);
        QVERIFY(screen.page->originals().send());
        QTRY_VERIFY(!screen.page->originals().isBusy());
        QCOMPARE(screen.page->originals().entries().size(), 1);
        QCOMPARE(screen.toasts().last().tone, Toast::Tone::Error);
        QCOMPARE(screen.toasts().last().title, u"The operation could not be completed."_s);
        QVERIFY(screen.backend->originals.isEmpty());
        // The next Send uploads again.
        screen.backend->uploadFailure.reset();
        QVERIFY(screen.page->originals().send());
        QTRY_COMPARE(screen.backend->originals.size(), 1);
        QCOMPARE(screen.backend->uploads.size(), 2);
    }

    void downloads_data()
    {
        QTest::addColumn<bool>("cancelSave");
        QTest::addColumn<bool>("fail");
        QTest::addColumn<QString>("toast"); // "" for none
        QTest::newRow("saved") << false << false << u"Download completed and verified."_s;
        QTest::newRow("dialog cancelled") << true << false << QString();
        QTest::newRow("checksum failure") << false << true << u"EDC17C64_original_read.bin"_s;
    }
    void downloads()
    {
        QFETCH(bool, cancelSave);
        QFETCH(bool, fail);
        QFETCH(QString, toast);
        Screen screen(u"/jobs/J-7"_s);
        QVERIFY(screen.ready());
        Gate gate;
        screen.backend->downloadGate = &gate;
        screen.backend->saveCancelled = cancelSave;
        if (fail)
            screen.backend->downloadFailure =
                ApiError(u"checksum"_s, u"Verifica checksum non riuscita."_s, 0);
        JobFileRow *row = screen.page->detailsTab()->fileRows().first();
        QTest::mouseClick(row->downloadButton(), Qt::LeftButton);
        QTRY_VERIFY(row->progressBar()->isVisible());
        QVERIFY(row->downloadButton()->isLoading());
        const qsizetype before = screen.toasts().size();
        gate.open();
        QTRY_VERIFY(!row->progressBar()->isVisible());
        QCOMPARE(screen.backend->downloads.size(), 1);
        if (toast.isEmpty()) {
            QCOMPARE(screen.toasts().size(), before);
        } else {
            QCOMPARE(screen.toasts().size(), before + 1);
            QCOMPARE(screen.toasts().last().title, toast);
        }
    }

    void composerSendsOnlyText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("withAttachment");
        QTest::addColumn<bool>("sendable");
        QTest::newRow("blank") << u"   \n\t "_s << false << false;
        QTest::newRow("attachments alone") << QString() << true << false;
        QTest::newRow("text") << u" ciao "_s << false << true;
    }
    void composerSendsOnlyText()
    {
        QFETCH(QString, text);
        QFETCH(bool, withAttachment);
        QFETCH(bool, sendable);
        Screen screen(u"/jobs/J-7?tab=Chat"_s);
        QVERIFY(screen.ready());
        ChatTab *chat = screen.page->chatTab();
        QVERIFY(chat);
        if (withAttachment)
            chat->composer().addAttachments({screen.file(u"photo.jpg"_s)});
        chat->editor()->setPlainText(text);
        QCOMPARE(chat->sendButton()->isEnabled(), sendable);
        chat->editor()->setFocus();
        pressEnter(chat->editor());
        QTRY_COMPARE(screen.backend->posts.size(), sendable ? 1 : 0);
        if (sendable)
            QCOMPARE(screen.backend->posts[0].body, u"ciao"_s);
    }

    void composerTakesTenThousandCharacters()
    {
        Screen screen(u"/jobs/J-7?tab=Chat"_s);
        QVERIFY(screen.ready());
        ChatTab *chat = screen.page->chatTab();
        chat->editor()->setPlainText(QString(ChatComposer::kMaxLength, u'a'));
        QCOMPARE(chat->composer().text().size(), ChatComposer::kMaxLength);
        chat->editor()->moveCursor(QTextCursor::End);
        QTest::keyClicks(chat->editor(), u"bc"_s);
        QCOMPARE(chat->editor()->toPlainText().size(), ChatComposer::kMaxLength);
        QCOMPARE(chat->composer().text(), QString(ChatComposer::kMaxLength, u'a'));
    }

    void shiftEnterBreaksTheLine()
    {
        Screen screen(u"/jobs/J-7?tab=Chat"_s);
        QVERIFY(screen.ready());
        ChatTab *chat = screen.page->chatTab();
        chat->editor()->setFocus();
        QTest::keyClicks(chat->editor(), u"uno"_s);
        pressEnter(chat->editor(), Qt::ShiftModifier);
        QTest::keyClicks(chat->editor(), u"due"_s);
        QCOMPARE(chat->composer().text(), u"uno\ndue"_s);
        QVERIFY(screen.backend->posts.isEmpty());
    }

    void twoQuickEntersPostOneMessage()
    {
        Screen screen(u"/jobs/J-7?tab=Chat"_s);
        QVERIFY(screen.ready());
        ChatTab *chat = screen.page->chatTab();
        Gate gate;
        screen.backend->postGate = &gate;
        chat->composer().addAttachments({screen.file(u"photo.jpg"_s)});
        chat->editor()->setPlainText(u"Allego foto"_s);
        chat->editor()->setFocus();
        pressEnter(chat->editor());
        pressEnter(chat->editor());
        QTest::mouseClick(chat->sendButton(), Qt::LeftButton);
        QVERIFY(chat->composer().isSending());
        QVERIFY(chat->editor()->isReadOnly());
        gate.open();
        QTRY_VERIFY(!chat->composer().isSending());
        QCOMPARE(screen.backend->posts.size(), 1);
        QCOMPARE(screen.backend->uploads, QStringList{u"chat:photo.jpg"_s});
        QCOMPARE(screen.backend->posts[0].files, QStringList{u"f1"_s});
        QVERIFY(chat->composer().text().isEmpty());
        QVERIFY(chat->composer().attachments().isEmpty());
    }

    void idempotencyKeyNamesOneComposedMessage()
    {
        Screen screen(u"/jobs/J-7?tab=Chat"_s);
        QVERIFY(screen.ready());
        ChatComposer &composer = screen.page->chatTab()->composer();
        composer.setText(u"Quando è pronto?"_s);
        // The server stores the message but the answer is lost: the retry must name the same
        // message, so the server keeps one.
        screen.backend->losePostAnswer = true;
        QVERIFY(composer.send());
        QTRY_VERIFY(!composer.isSending());
        QCOMPARE(composer.text(), u"Quando è pronto?"_s);
        QCOMPARE(screen.toasts().last().tone, Toast::Tone::Error);
        const QString firstKey = screen.backend->posts.at(0).key;
        QCOMPARE(composer.idempotencyKey(), firstKey);
        QVERIFY(composer.send());
        QTRY_VERIFY(!composer.isSending());
        QCOMPARE(screen.backend->posts.size(), 2);
        QCOMPARE(screen.backend->posts.at(1).key, firstKey);
        // After a success the next message gets a key of its own.
        QVERIFY(composer.idempotencyKey() != firstKey);

        // Editing after a failure makes it another message.
        composer.setText(u"Uno"_s);
        screen.backend->losePostAnswer = true;
        QVERIFY(composer.send());
        QTRY_VERIFY(!composer.isSending());
        const QString failedKey = screen.backend->posts.last().key;
        composer.setText(u"Uno, anzi due"_s);
        QVERIFY(composer.idempotencyKey() != failedKey);
    }

    void receiptsOnlyUnderOwnMessages()
    {
        Screen screen(u"/jobs/J-7?tab=Chat"_s);
        QVERIFY(screen.ready());
        ChatModel &model = screen.page->chatTab()->chatModel();
        QCOMPARE(model.rowCount(), 3);
        // authorId 7 arrives as a number; the user's id is the text "7".
        QVERIFY(model.isOwn(0));
        QVERIFY(!model.isOwn(1));
        QVERIFY(model.isOwn(2));
        // An own row is taller by its receipt line than the same message from the other side.
        QListView *view = screen.page->chatTab()->messageView();
        const int own = view->sizeHintForIndex(model.index(2)).height();
        screen.page->setUserIdSource([] { return u"someone else"_s; });
        ChatModel other;
        jobs::JobMessage copy = model.message(2);
        other.setMessages({copy}, u"someone else"_s);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, view->viewport()->width(), 0);
        const int theirs = view->itemDelegate()->sizeHint(option, other.index(0)).height();
        QVERIFY(own > theirs);
    }

    void chatAttachmentsDownloadFromTheKeyboard()
    {
        Screen screen(u"/jobs/J-7?tab=Chat"_s);
        QVERIFY(screen.ready());
        QListView *view = screen.page->chatTab()->messageView();
        view->setFocus();
        view->setCurrentIndex(view->model()->index(0, 0));
        QTest::keyClick(view, Qt::Key_Return);
        QVERIFY(screen.backend->downloads.isEmpty());
        view->setCurrentIndex(view->model()->index(1, 0));
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_COMPARE(screen.backend->downloads, QStringList{u"dyno.pdf"_s});
        QTRY_COMPARE(screen.toasts().last().title, u"Download completed and verified."_s);
    }

    void chatScrollsToTheEndWhenMessagesArrive()
    {
        QJsonObject answer = record();
        QJsonArray messages = answer.value(u"messages"_s).toArray();
        for (int i = 10; i < 60; ++i)
            messages.append(message(i, false, i % 2 ? 7 : 12, u"Messaggio numero %1"_s.arg(i)));
        answer.insert(u"messages"_s, messages);
        Screen screen(u"/jobs/J-7?tab=Chat"_s, answer);
        QVERIFY(screen.ready());
        QScrollBar *bar = screen.page->chatTab()->messageView()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0 && bar->value() == bar->maximum());
        bar->setValue(0);
        messages.append(message(99, false, 12, u"Nuovo"_s));
        answer.insert(u"messages"_s, messages);
        QVERIFY(screen.update(answer));
        QTRY_VERIFY(bar->value() == bar->maximum());
    }

    // A long conversation opens with the older messages' heights estimated from their length;
    // right after, they are all measured, every row takes its measured height, and the view
    // stays on the newest message.
    void longConversationIsMeasuredAfterOpening()
    {
        QJsonObject answer = record();
        QJsonArray messages = answer.value(u"messages"_s).toArray();
        for (int i = 10; i < 400; ++i)
            messages.append(message(i, false, i % 2 ? 7 : 12,
                                    u"Riga lunga del messaggio %1, "_s.arg(i).repeated(1 + i % 9)
                                        + (i % 4 ? QString() : u"\nseconda riga"_s)));
        answer.insert(u"messages"_s, messages);
        Screen screen(u"/jobs/J-7?tab=Chat"_s, answer);
        QVERIFY(screen.ready());
        QListView *view = screen.page->chatTab()->messageView();
        auto *delegate = qobject_cast<ChatDelegate *>(view->itemDelegate());
        QVERIFY(delegate);
        QTRY_VERIFY(!delegate->hasEstimates());
        QScrollBar *bar = view->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0 && bar->value() == bar->maximum());
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, view->viewport()->width(), 0);
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            const QModelIndex index = view->model()->index(row, 0);
            QCOMPARE(view->visualRect(index).height(), delegate->sizeHint(option, index).height());
        }
    }

    void timelineNewestFirst()
    {
        Screen screen(u"/jobs/J-7?tab=Timeline"_s, record(), u"en"_s);
        QVERIFY(screen.ready());
        const QList<ui::ListRow> &rows = screen.page->timelineTab()->listModel()->rows();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[1].title, u"Catalog price accepted on submission"_s);
        QVERIFY(rows[0].unread);
        QVERIFY(!rows[1].unread && !rows[2].unread);
    }

    void screenshots_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("suffix");
        for (const QString &lang : {u"it"_s, u"en"_s}) {
            QTest::addRow("%s wide", qPrintable(lang)) << lang << QSize(1360, 880) << u"wide"_s;
            QTest::addRow("%s narrow", qPrintable(lang)) << lang << QSize(420, 800) << u"narrow"_s;
        }
    }
    void screenshots()
    {
        QFETCH(QString, lang);
        QFETCH(QSize, size);
        QFETCH(QString, suffix);
        Screen screen(u"/jobs/J-7"_s, record(u"working"_s, unread({{"Chat", 2}, {"Quote", 1}})),
                      lang, size);
        QVERIFY(screen.ready());
        for (int index = 0; index < jobs::kJobTabCount; ++index) {
            const auto tab = static_cast<JobTab>(index);
            screen.page->model().pickTab(tab);
            if (tab == JobTab::Details)
                Q_EMIT screen.page->detailsTab()->dropArea()->filesChosen(
                    {screen.file(u"EDC17_v2.bin"_s)});
            if (tab == JobTab::Chat)
                screen.page->chatTab()->composer().addAttachments({screen.file(u"foto.jpg"_s)});
            for (int round = 0; round < 10; ++round)
                QCoreApplication::processEvents();
            const QString file = u"screenshots/jobdetail/%1-%2-%3.png"_s.arg(
                jobs::tabName(tab).toLower(), lang, suffix);
            QVERIFY(screen.page->grab().toImage().save(file));
        }
        Screen cancelled(u"/jobs/J-7"_s, record(u"cancelled"_s), lang, size);
        QVERIFY(cancelled.ready());
        for (int round = 0; round < 10; ++round)
            QCoreApplication::processEvents();
        QVERIFY(cancelled.page->grab().toImage().save(
            u"screenshots/jobdetail/cancelled-%1-%2.png"_s.arg(lang, suffix)));
    }
};

QTEST_MAIN(TstJobDetail)
#include "tst_jobdetail.moc"
