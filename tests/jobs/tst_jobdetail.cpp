// The job detail screen over a scripted server: the tab choice and the address, seen marking
// against the window's visibility, the not-found card, the Details tab's originals, the chat
// composer's sending rules, downloads, and pictures of every tab, wide and narrow, in both
// languages (<build>/screenshots/jobdetail/<tab>-<lang>-<wide|narrow>.png).
#include "core/i18n/errorinfo.h"
#include "core/i18n/formatting.h"
#include "core/money/shortfalloffer.h"
#include "core/query/querycache.h"
#include "jobs/detail/casedialog.h"
#include "jobs/detail/casedraft.h"
#include "jobs/detail/chatcomposer.h"
#include "jobs/detail/chatlist.h"
#include "jobs/detail/chattab.h"
#include "jobs/detail/deliverytab.h"
#include "jobs/detail/detailstab.h"
#include "jobs/detail/jobdetailmodel.h"
#include "jobs/detail/jobdetailpage.h"
#include "jobs/detail/jobfilerow.h"
#include "jobs/detail/jobheader.h"
#include "jobs/detail/originalssender.h"
#include "jobs/detail/quoteactions.h"
#include "jobs/detail/quotetab.h"
#include "jobs/detail/requeststab.h"
#include "jobs/detail/shortfallpayer.h"
#include "jobs/detail/timelinetab.h"
#include "jobs/jobqueries.h"
#include "requests/catalog/catalogqueries.h"
#include "requests/vehicles/immomenu.h"
#include "requests/vehicles/immoselection.h"
#include "requests/vehicles/namekeys.h"
#include "requests/vehicles/vehiclefile.h"
#include "requests/vehicles/vehiclequeries.h"
#include "requests/widgets/filedroparea.h"
#include "shell/ui/alertbox.h"
#include "shell/ui/button.h"
#include "shell/ui/checkbox.h"
#include "shell/ui/emptystate.h"
#include "shell/ui/listmodel.h"
#include "shell/ui/modal.h"
#include "shell/ui/progressbar.h"
#include "shell/ui/statusbadge.h"
#include "shell/ui/tabs.h"
#include "shell/ui/toggle.h"
#include "tests/jobs/jobdetailfakes.h"

#include <QtCore/QPointer>
#include "tests/requests/jsontext.h"
#include "tests/requests/widgetfixture.h"
#include "tests/shell/uitest.h"
#include "tests/support/keyboardwalk.h"
#include "tests/support/plaintext.h"

#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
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

// The job id shared by the page, the query key, record() and the expected marks such as
// "J-7:Details:5". The addresses spell it out as "/jobs/J-7", so changing it here alone would
// separate the page from the address it is opened at.
const QString kJob = u"J-7"_s;
// The signed-in user's id is text, while the messages in record() carry authorId as the number 7.
// The chat has to match the two forms, and receiptsOnlyUnderOwnMessages depends on this
// difference.
const QString kMe = u"7"_s;

// Builds one entry of the record's message list. The time comes from the id: id 3 gives
// 2025-03-04T10:13:00Z (day 1 + 3 % 8, minute 10 + 3 % 40). Days stay within 1 to 8 and minutes
// within 10 to 49, so the text keeps valid two-digit fields for positive ids. Dates do not grow
// with the id, though: id 7 falls on the 8th and id 8 on the 1st.
QJsonObject message(int id, bool automatic, const QJsonValue &authorId, const QString &body,
                    const QJsonArray &files = {}, bool read = false)
{
    // The author's name depends on the number 7 alone, so automatic messages, sent with author 0,
    // carry the technician's name too. A test that needs an own message has to pass the number 7,
    // since the text "7" would not compare equal here.
    return {{u"id"_s, id},
            {u"automatic"_s, automatic},
            {u"authorId"_s, authorId},
            {u"author"_s, authorId == QJsonValue(7) ? u"Officina Rossi"_s : u"Marco (tecnico)"_s},
            {u"at"_s, QStringLiteral("2025-03-0%1T10:%2:00Z").arg(1 + id % 8).arg(10 + id % 40)},
            {u"body"_s, body},
            {u"files"_s, files},
            {u"readByOther"_s, read}};
}

// The baseline answer of the scripted server: a catalogue-priced job that needs no quote
// acceptance, paid in credits. Tests change single members with with() or insert() instead of
// writing a record anew. The unread map goes from section name to sequence number, and an empty
// one means that no section has news. Many expectations count on this content, so adding a file or
// a message here changes numbers elsewhere.
QJsonObject record(const QString &operational = u"working"_s, const QJsonObject &unread = {})
{
    // One original and one delivery file, so that a tab listing a single kind can be told from one
    // listing them all: the Details tab is expected to show exactly one row from this list.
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
    // Belongs to message 4, which is the second row of the chat because the automatic messages are
    // not listed there. The keyboard download test selects row 1 to reach this file.
    const QJsonArray attachment{QJsonObject{{u"id"_s, u"f3"_s},
                                            {u"name"_s, u"dyno.pdf"_s},
                                            {u"size"_s, 48000},
                                            {u"kind"_s, u"chat"_s},
                                            {u"downloadable"_s, true}}};
    // Three automatic messages (1, 2 and 5) and three written by people (3, 4 and 6). The chat is
    // expected to count 3 and the timeline to have 3 rows. In the chat, rows 0, 1 and 2 are
    // therefore messages 3, 4 and 6, the first and last of them the user's own.
    const QJsonArray messages{
        message(1, true, 0, u"received"_s),
        message(2, true, 0, u"Listino accettato all'invio"_s),
        message(3, false, 7, u"Buongiorno,\nvettura con 180k km, frizione nuova."_s, {}, true),
        message(4, false, 12, u"Ricevuto, iniziamo oggi. Le mando il grafico a banco."_s,
                attachment),
        message(5, true, 0, u"start"_s),
        message(6, false, 7, u"Perfetto, grazie!"_s),
    };
    // The texts are Italian as the server sends them, and several tests check how the client puts
    // them in English. The price is 240 units in credits, which the header shows as "120 credits":
    // one credit is two units.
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
    // Everything the page may read while it is being built is set first: the scripted record, the
    // gate that can hold it and the current address. A gate assigned after construction could miss
    // the first read. With show set to false the window stays hidden, so that a test can look at
    // the unseen state or script the live service before anything is visible.
    explicit Screen(const QString &address, const QJsonObject &answer = record(),
                    const QString &lang = u"en"_s, QSize size = {1360, 880}, bool show = true,
                    Gate *recordGate = nullptr)
        : fixture(lang)
        , backend(std::make_shared<ScriptedJobBackend>())
    {
        // The backend is shared with the page, so tests go on changing its script after
        // construction and the next call sees the change.
        backend->record = answer;
        backend->jobGate = recordGate;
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

    // Waits for the record to reach the model and gives false when it does not come in time. Tests
    // wrap it in QVERIFY, because tabs and header are reached through pointers that are of use
    // only once the record is there.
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
        // The count is taken before the invalidation, since the refetch may begin at once and the
        // comparison below needs the number from before it.
        const int reads = backend->jobReads;
        backend->record = answer;
        cache().invalidate(jobqueries::job(kJob));
        // Both conditions are needed. The read counter goes up when the call starts, before the
        // answer is back, and the cache may not be fetching yet when the first check runs. Only a
        // new read that has also ended shows that the changed record was taken in.
        return QTest::qWaitFor([&] {
            return backend->jobReads > reads && !cache().isFetching(jobqueries::job(kJob));
        });
    }

    // Makes a real file in the temporary directory, 2048 bytes unless told otherwise, and
    // describes it as the user's choice would. Asking again for the same name overwrites the
    // earlier file. The files last as long as the Screen, since the directory is removed with it.
    LocalFile file(const QString &name, qint64 size = 2048)
    {
        QFile out(dir.filePath(name));
        if (out.open(QIODevice::WriteOnly))
            out.write(QByteArray(size, 'E'));
        // Closing flushes the content to disk before the file is looked at by its path; otherwise
        // the size read there could be short.
        out.close();
        return LocalFile::fromPath(dir.filePath(name));
    }

    // The order of these members matters on destruction, which runs from the last to the first:
    // the window goes before the context, the backend, the live service and the fixture, and takes
    // the page with it. Moving the window above them would leave a living page over destroyed
    // services.
    orvtest::WidgetServices fixture;
    RecordingLive live;
    std::shared_ptr<ScriptedJobBackend> backend;
    std::unique_ptr<ScreenContext> context;
    QScrollArea window;
    // Owned by the scroll area since setWidget(), so it must not be deleted here.
    JobDetailPage *page = nullptr;
    QTemporaryDir dir;
};

// Writes the record's unread map in short form: {{"Chat", 3}, {"Delivery", 1}} becomes an object
// with Chat at 3 and Delivery at 1. The number is the sequence that a later mark has to name, as
// in "J-7:Chat:3". A section given twice keeps its last number.
QJsonObject unread(std::initializer_list<std::pair<const char *, int>> sections)
{
    QJsonObject map;
    for (const auto &[name, sequence] : sections)
        map.insert(QLatin1StringView(name), sequence);
    return map;
}

// Sends the key straight to the editor widget, so the editor's own handling decides whether Enter
// sends or breaks the line. Shift is passed as a modifier for the second case.
void pressEnter(QWidget *editor, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(editor, Qt::Key_Return, modifiers);
}

// The record with hostile markup in front of every text a person wrote or the server named.
QJsonValue marked(const QJsonValue &value, const QString &key = {})
{
    // Member names whose values are shown as text. State codes, ids, kinds and dates are left out
    // on purpose: the client looks them up or parses them, and a prefix would change what the
    // record means instead of how it reads. The message body is missing too, as it needs the rule
    // applied in the overload below.
    static const QSet<QString> texts{
        u"reference"_s,     u"label"_s,          u"brand"_s,  u"model"_s,  u"engine"_s,
        u"ecu"_s,           u"tool"_s,           u"method"_s, u"plate"_s,  u"notes"_s,
        u"name"_s,          u"author"_s,         u"note"_s,   u"reason"_s, u"decision"_s,
        u"deliveryNotes"_s, u"pricingTierName"_s};
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        // Passes each member's name down, because a string alone does not tell whether it is shown
        // text. The value is written back through the iterator into the local copy, so the
        // caller's record is unchanged.
        for (auto it = object.begin(); it != object.end(); ++it)
            it.value() = marked(it.value(), it.key());
        return object;
    }
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        // Iterating a non-const QJsonArray gives a reference proxy even with plain auto, so the
        // assignment changes the array itself. The items have no name of their own and inherit the
        // key of the array that holds them.
        for (auto item : array)
            item = marked(item, key);
        return array;
    }
    if (value.isString() && texts.contains(key))
        return orvtest::kMarkup + value.toString();
    return value;
}

QJsonObject marked(const QJsonObject &record)
{
    // The explicit QJsonValue picks the recursive overload above. Passing the object as it is
    // would match this function again and recurse without end.
    QJsonObject object = marked(QJsonValue(record)).toObject();
    // Messages people wrote (not the automatic ones, whose body names an event).
    QJsonArray messages = object.value(u"messages"_s).toArray();
    // The object taken from the item is a copy, so the changed message has to be assigned back to
    // the item, and the whole array back to the record after the loop. Leaving out either step
    // would lose the markup without an error, and the literal-text test would then check less than
    // it seems to.
    for (auto item : messages) {
        QJsonObject message = item.toObject();
        if (!message.value(u"automatic"_s).toBool())
            message.insert(u"body"_s, orvtest::kMarkup + message.value(u"body"_s).toString());
        item = message;
    }
    object.insert(u"messages"_s, messages);
    return object;
}

// Takes the record by value and returns the changed copy, so a shared base such as the heavy quote
// in quotePriceAndNotices_data can serve several rows. An existing member is replaced whole: a new
// "vehicle" does not merge with the old one.
QJsonObject with(QJsonObject json, std::initializer_list<std::pair<QString, QJsonValue>> members)
{
    for (const auto &[name, value] : members)
        json.insert(name, value);
    return json;
}

// One version of a quote in euro, with a single price line that carries the full amount, so total
// and lines agree. The note is added only when there is one, which leaves the member out of the
// record instead of sending it empty.
QJsonObject quoteVersion(int version, const QString &state, int units, const QString &note = {})
{
    QJsonObject quote{
        {u"version"_s, version},
        {u"state"_s, state},
        {u"units"_s, units},
        {u"walletKind"_s, u"eur"_s},
        {u"expiresAt"_s, u"2025-03-09T18:00:00Z"_s},
        {u"price"_s,
         QJsonObject{{u"lines"_s, QJsonArray{QJsonObject{{u"code"_s, u"HD-STAGE1"_s},
                                                         {u"name"_s, u"Stage 1 (heavy)"_s},
                                                         {u"units"_s, units}}}}}}};
    if (!note.isEmpty())
        quote.insert(u"note"_s, note);
    return quote;
}

// A heavy job waiting for the answer to its second quote.
QJsonObject quotedRecord(const QStringList &actions = {u"accept-quote"_s, u"cancel"_s})
{
    // Both versions are marked sent, so the state alone does not say which one can be answered;
    // the tests expect the buttons on version 2 only. Passing actions without "accept-quote" is
    // how a test takes the answer away while the quote itself stays the same.
    return with(
        record(u"received"_s),
        {{u"label"_s, u"In attesa accettazione"_s},
         {u"quoteNeedsAcceptance"_s, true},
         {u"quoteState"_s, u"sent"_s},
         {u"walletKind"_s, u"eur"_s},
         {u"priceUnits"_s, 0},
         {u"quotes"_s, QJsonArray{quoteVersion(1, u"sent"_s, 12000),
                                  quoteVersion(2, u"sent"_s, 10800,
                                               u"Preventivo rivisto: sconto applicato."_s)}},
         {u"actions"_s, QJsonArray::fromStringList(actions)}});
}

// A delivered job: its delivery in `state`, with the given files and notes.
QJsonObject deliveredRecord(const QString &state, bool withFiles, const QString &wallet,
                            int balance, const QJsonValue &notes = QJsonValue::Undefined)
{
    // This list replaces the one from record(), so the baseline's "tuned.bin" is not part of a
    // delivered job and the number of delivery rows depends on withFiles alone.
    QJsonArray files{QJsonObject{{u"id"_s, u"f1"_s},
                                 {u"name"_s, u"EDC17C64_original_read.bin"_s},
                                 {u"size"_s, 2097152},
                                 {u"kind"_s, u"original"_s},
                                 {u"downloadable"_s, true}}};
    // The delivery file can be downloaded only in the state "available". A blocked delivery still
    // names its file, which is how the tab comes to show a locked row instead of an empty state.
    if (withFiles)
        files.append(QJsonObject{{u"id"_s, u"d1"_s},
                                 {u"name"_s, u"EDC17C64_original_read-mod.bin"_s},
                                 {u"size"_s, 2097200},
                                 {u"sha256"_s, QString(64, u'a')},
                                 {u"kind"_s, u"delivery"_s},
                                 {u"createdAt"_s, u"2025-03-04T16:20:00Z"_s},
                                 {u"downloadable"_s, state == u"available"}});
    QJsonObject json =
        with(record(u"delivered"_s),
             {{u"label"_s, state == u"blocked" ? u"Pronta in attesa pagamento"_s : u"Consegnata"_s},
              {u"deliveryState"_s, state},
              {u"walletKind"_s, wallet},
              {u"priceUnits"_s, wallet == u"eur" ? 6000 : 240},
              {u"balanceUnits"_s, balance},
              {u"files"_s, files}});
    // The default is Undefined, which is not a string, so the record then has no deliveryNotes
    // member at all. An empty string would add the member with empty text.
    if (notes.isString())
        json.insert(u"deliveryNotes"_s, notes);
    return json;
}

// Three brands of cars: Audi's A4 B8 has two engines on two ECUs, Seat a single chain.
std::shared_ptr<const VehicleFile> vehicleFile()
{
    // Parsed once and shared by the tests that ask for it. The numbers behind each engine are
    // positions in 'ecus': 2.0 TDI 143 with [0] has the Bosch EDC17C64 and 2.0 TFSI with [1] the
    // Bosch MG1CS111. Reordering 'ecus' would therefore change the vehicles. The parse result is
    // dereferenced at once, so this text has to stay valid.
    static const auto file = std::make_shared<const VehicleFile>(*VehicleFile::parse(
        jsonText("{'generated': '2026-01-02', 'ecus': ['Bosch EDC17C64', 'Bosch MG1CS111'],"
                 " 'types': {'car': [['Audi', [['A4 B8', [['2.0 TDI 143', [0]],"
                 "                                        ['2.0 TFSI', [1]]]]]],"
                 "                   ['Seat', [['Leon', [['2.0 TDI', [0]]]]]]],"
                 "           'bike': [], 'truck': [['DAF', [['XF', [['MX-13', [0]]]]]]],"
                 "           'bus': [], 'agriculture': [], 'construction': []}}")));
    return file;
}

// Builds a catalogue from pairs of id and whether the function is still sold. The rest follows
// from the id: {3, true} becomes "Funzione 3" at 30 units in mode "remote", and an even id gets
// "realtime". An inactive entry stays in the list, which lets a test tell "no longer sold" from
// "not there".
QJsonObject catalogOf(std::initializer_list<std::pair<int, bool>> operations)
{
    QJsonArray list;
    QJsonObject modes;
    for (const auto &[id, active] : operations) {
        list.append(QJsonObject{{u"id"_s, id},
                                {u"name"_s, u"Funzione %1"_s.arg(id)},
                                {u"units"_s, id * 10},
                                {u"active"_s, active}});
        modes.insert(QString::number(id), id % 2 ? u"remote"_s : u"realtime"_s);
    }
    return {{u"walletKind"_s, u"credits"_s}, {u"operations"_s, list}, {u"modes"_s, modes}};
}

// Gives the ids in the order the request carries them, so comparisons check the order too. A body
// whose operations are null or absent gives an empty list, because toArray() falls back to an
// empty array.
QStringList sentIds(const QJsonObject &body)
{
    QStringList ids;
    for (const QJsonValue &id : body.value(u"operations"_s).toArray())
        ids << QString::number(id.toInteger());
    return ids;
}

// Answers the open confirmation once it shows; false when none opened. The answer reaches the
// waiting screen through a queued signal: it is delivered before returning, as the event loop
// would long before a person could press anything again.
bool confirm(FeedbackProvider &feedback, bool yes = true)
{
    // Waiting here gives a false result when no confirmation opens, so a missing dialog shows up
    // as a failed QVERIFY in the calling test instead of an answer given to nothing.
    if (!QTest::qWaitFor([&] { return feedback.openConfirmation().has_value(); }))
        return false;
    feedback.answer(yes);
    QCoreApplication::sendPostedEvents();
    return true;
}

} // namespace

// QtTest runs the private slots in order, initTestCase first, and calls a test once per row of the
// slot with the same name and "_data". Tests usually build a Screen of their own, so cache,
// navigation, toasts and scripted failures do not leak from one to the next. The common course is
// to script the backend, act through widgets or models, then compare what the backend, the live
// service and the toasts recorded.
class TstJobDetail final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Has to come before the first widget is made, since the tests and their pictures rely on
        // the interface it prepares.
        orv::test::prepareUi();
        // Saving an image does not create missing directories, so without this the screenshot
        // tests would fail on save. The path is relative to the directory the test runs in.
        QDir().mkpath(u"screenshots/jobdetail"_s);
    }

    void tabOnOpening_data()
    {
        // The rows fix the order of choice when nothing is named in the address: unread Delivery
        // wins over Chat, Chat over Quote, and Requests is chosen when it alone has news. A tab
        // parameter switches the automatic choice off, even when its name is unknown: "Bogus"
        // gives Details although the delivery is unread.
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
        // This local hides the unread() helper for the rest of the function, so the section maps
        // have to be built in the data slot.
        QFETCH(QJsonObject, unread);
        QFETCH(JobTab, expected);
        Screen screen(address, record(u"working"_s, unread));
        QVERIFY(screen.ready());
        QCOMPARE(screen.tab(), expected);
        // The tab bar's index is the numeric value of JobTab, which is why the enum is cast
        // throughout these tests. Adding or moving a tab has to be done in both in the same way.
        QCOMPARE(screen.page->tabs()->currentIndex(), int(expected));
        // The automatic choice leaves the address as it was.
        QCOMPARE(screen.navigation().current().toString(), address);
    }

    // The wait for the record builds the tab the address names; the record then fills that
    // same tab. Another tab chosen meanwhile replaces it.
    void tabNamedByTheAddressIsBuiltWhileTheRecordLoads_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("pickTimeline"); // the user picks Timeline while it loads
        QTest::addColumn<bool>("prepared");     // a tab is built before the record
        QTest::newRow("chat by address") << u"/jobs/J-7?tab=Chat"_s << false << true;
        QTest::newRow("picked away while loading") << u"/jobs/J-7?tab=Chat"_s << true << true;
        QTest::newRow("no tab in the address") << u"/jobs/J-7"_s << false << false;
    }
    void tabNamedByTheAddressIsBuiltWhileTheRecordLoads()
    {
        QFETCH(QString, address);
        QFETCH(bool, pickTimeline);
        QFETCH(bool, prepared);
        // Closed from the start and handed to the constructor, so the page's first read already
        // waits on it and the loading state lasts until the test ends it.
        Gate gate;
        Screen screen(address, record(u"working"_s), u"en"_s, {1360, 880}, true, &gate);
        QVERIFY(QTest::qWaitForWindowExposed(&screen.window));
        // Lets the work queued by showing the window run. The status must still be Loading
        // afterwards, which proves that the tab found below was made without the record.
        QCoreApplication::processEvents();
        QCOMPARE(screen.page->model().status(), JobDetailModel::Status::Loading);
        // A QPointer turns null when its widget is deleted, so the test can later tell a reused
        // tab from a replaced one without touching a dead pointer. It is null from the start when
        // the address names no tab.
        QPointer<ChatTab> early = screen.page->chatTab();
        QCOMPARE(bool(early), prepared);
        if (early)
            QVERIFY(!early->isVisible());
        if (pickTimeline)
            screen.page->model().pickTab(JobTab::Timeline);

        gate.open();
        QVERIFY(screen.ready());
        if (pickTimeline) {
            QVERIFY(screen.page->timelineTab());
            QVERIFY(screen.page->timelineTab()->isVisible());
            // The prepared tab may be deleted on a later turn of the event loop, hence the wait.
            // If it never went away, each tab picked during loading would leave a hidden widget
            // behind.
            QVERIFY(QTest::qWaitFor([&] { return early.isNull(); }));
            return;
        }
        // Comparing the pointers shows that the record filled the tab already there. A second
        // ChatTab built in its place would look the same on screen but waste the early work.
        if (prepared)
            QCOMPARE(screen.page->chatTab(), early.data());
        QWidget *shown = screen.page->tabContent();
        QVERIFY(shown);
        // Shown with the header, not a turn of the event loop later.
        QVERIFY(shown->isVisible());
        // The row without a tab in the address ends on Details, where there is no chat tab to
        // check. Where there is one, its rows must already be filled when it first shows.
        if (ChatTab *chat = screen.page->chatTab())
            QCOMPARE(chat->chatModel().rowCount(), jobs::chatCount(*screen.page->model().job()));
    }

    void userPickStaysAndReplacesTheAddress()
    {
        Screen screen(u"/jobs/J-7"_s);
        QVERIFY(screen.ready());
        // The history length is compared after the click: the address changes but the length does
        // not, so a pick replaces the current entry. Back then leaves the job instead of walking
        // through the tabs visited.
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
        // The unread delivery would win the automatic choice. Ending on Chat therefore shows that
        // the earlier pick cancelled that choice rather than agreeing with it by chance.
        Screen screen(u"/jobs/J-7"_s, record(u"working"_s, unread({{"Delivery", 1}})));
        // The header is not there yet; the model takes the pick all the same.
        screen.page->model().pickTab(JobTab::Chat);
        QVERIFY(screen.ready());
        QCOMPARE(screen.tab(), JobTab::Chat);
    }

    void seenMarking()
    {
        // Details and Chat both have news, but the address opens the Timeline. Expected is one
        // mark, for Details with its sequence 5, while the unread chat, which is not on screen,
        // must keep its dot.
        Screen screen(u"/jobs/J-7?tab=Timeline"_s,
                      record(u"working"_s, unread({{"Details", 5}, {"Chat", 2}})));
        QVERIFY(screen.ready());
        // The Timeline shows the Details section.
        QTRY_COMPARE(screen.live.marks, QStringList{u"J-7:Details:5"_s});
        // The dot goes because the fake stores 5 as the marker for Details and emits seenChanged,
        // which brings the marker level with the record's unread number.
        QVERIFY(!screen.page->tabs()->tabDot(int(JobTab::Details)));
        QVERIFY(screen.page->tabs()->tabDot(int(JobTab::Chat)));

        // Hidden: news are not marked; shown again: at once.
        screen.window.hide();
        QVERIFY(screen.update(record(u"working"_s, unread({{"Details", 6}, {"Chat", 2}}))));
        // Gives a wrong mark the chance to arrive before the count is read. Without this turn of
        // the event loop the check could pass merely because it came too early.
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
        // The window is never shown here, so the record loads and the chat is its current tab, yet
        // the user has seen nothing. The mark is expected only after show().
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
        // Built hidden so that failMarks can be set before the first mark is tried. A visible
        // screen could have marked successfully during construction.
        Screen screen(u"/jobs/J-7?tab=Chat"_s, record(u"working"_s, unread({{"Chat", 3}})), u"en"_s,
                      {1360, 880}, false);
        screen.live.failMarks = true;
        screen.window.show();
        QVERIFY(screen.ready());
        // The fake logs the mark before it throws, so a failed attempt counts. It stores no
        // marker, and for that reason the dot is still there on the next line.
        QTRY_COMPARE(screen.live.marks.size(), 1);
        QVERIFY(screen.page->tabs()->tabDot(int(JobTab::Chat)));
        screen.live.failMarks = false;
        // The same record is sent again with the same sequence 3. A screen that remembered
        // "already marked 3" in spite of the failure would not try again, and the news would stay
        // unread on the server.
        QVERIFY(screen.update(record(u"working"_s, unread({{"Chat", 3}}))));
        QTRY_COMPARE(screen.live.marks.size(), 2);
        QTRY_VERIFY(!screen.page->tabs()->tabDot(int(JobTab::Chat)));
    }

    void notFoundOnlyWithoutARecord()
    {
        // Built without Screen, because the failure must be in place before the page exists and
        // Screen takes only a record to answer.
        auto backend = std::make_shared<ScriptedJobBackend>();
        backend->jobFailure = ApiError(u"not_found"_s, u"Non trovato"_s, 404);
        orvtest::WidgetServices fixture(u"en"_s);
        RecordingLive live;
        ScreenContext context{fixture.context, live};
        JobDetailPage page(context, kJob, backend);
        QTRY_COMPARE(page.model().status(), JobDetailModel::Status::NotFound);
        // The page itself is not shown in this part, so isVisible() would be false in any case.
        // isVisibleTo() tells whether the card would show if the page did.
        QVERIFY(page.notFoundCard()->isVisibleTo(&page));

        // A record held survives a failed refetch.
        Screen held(u"/jobs/J-7"_s);
        QVERIFY(held.ready());
        // Also a 404, the status that gave NotFound above. The outcome differs only because a
        // record is already held: the user keeps what was on screen.
        held.backend->jobFailure = ApiError(u"server"_s, u"Errore"_s, 404);
        held.cache().invalidate(jobqueries::job(kJob));
        QTRY_VERIFY(!held.cache().isFetching(jobqueries::job(kJob)));
        QCOMPARE(held.page->model().status(), JobDetailModel::Status::Ready);
        QVERIFY(held.page->contentPanel()->isVisible());

        // No id: nothing is asked.
        JobDetailPage empty(context, QString(), backend);
        // Checked without waiting, since an empty id has to settle as not found during
        // construction instead of passing through a loading state.
        QCOMPARE(empty.model().status(), JobDetailModel::Status::NotFound);
    }

    void header_data()
    {
        // The record keeps priceUnits at 240 in each row, so a dash comes from the rule and not
        // from a missing amount. Without needed acceptance the price shows in any quote state;
        // with it, only "accepted" shows the price among these rows.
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
        // The heading joins brand, model and engine, and the subtitle ECU and plate, all from the
        // vehicle in record().
        QCOMPARE(header->headingLabel()->text(), u"Audi A4 B8 2.0 TDI 143"_s);
        QCOMPARE(header->subtitleLabel()->text(), u"Bosch EDC17C64 · AB123CD"_s);
        // The stage bar and the cancelled notice exclude each other: a cancelled job has no stage
        // to show. Both are asked relative to the header, so the state of its parents does not
        // matter.
        QCOMPARE(header->stageBar()->isVisibleTo(header), !cancelled);
        QCOMPARE(header->cancelledNotice()->isVisibleTo(header), cancelled);
        // Six messages are in the record, but the three automatic ones belong to the timeline and
        // are not counted on the Chat tab.
        QCOMPARE(screen.page->tabs()->tabCount(int(JobTab::Chat)), 3);
    }

    void detailsShowTheVehicleAsSubmitted()
    {
        QJsonObject answer = record();
        QJsonObject vehicle = answer.value(u"vehicle"_s).toObject();
        // Only the power is emptied and its unit "HP" stays in the record, so a line built from
        // the unit alone would show up in the check below.
        vehicle.insert(u"power"_s, u""_s);
        vehicle.insert(u"category"_s, u"Movimento terra"_s);
        answer.insert(u"vehicle"_s, vehicle);
        Screen screen(u"/jobs/J-7"_s, answer);
        QVERIFY(screen.ready());
        const QStringList lines = screen.page->detailsTab()->vehicleLines();
        // The record says "Movimento terra" and "Listino base"; both are known terms that must
        // come out in the language of the screen, while free text such as the notes stays as
        // written.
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
        // New originals are taken while the job is received, waiting or working. From revision on
        // the drop area is gone. A new operational state needs a row here to fix which side it
        // falls on.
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
        // The first file is passed twice in one choice. Two entries are expected, so a file chosen
        // again is not queued or uploaded a second time.
        Q_EMIT details->dropArea()->filesChosen({first, screen.file(u"v3.bin"_s), first});
        QCOMPARE(screen.page->originals().entries().size(), 2);
        QTRY_VERIFY(details->sendButton()->isVisible());

        Gate gate;
        // Holds the first upload, so the sender is certainly busy while the further clicks arrive.
        screen.backend->uploadGate = &gate;
        // A double click and another click act as an impatient user. Together with the refused
        // send() below they may start one sending only, which the log with a single
        // "original:v2.bin" confirms.
        QTest::mouseDClick(details->sendButton(), Qt::LeftButton);
        QTest::mouseClick(details->sendButton(), Qt::LeftButton);
        QVERIFY(screen.page->originals().send() == false);
        // Only the first of the two files has been asked for while the gate is closed: uploads run
        // one after the other, and the second starts when the first is done.
        QCOMPARE(screen.backend->uploads, QStringList{u"original:v2.bin"_s});
        QVERIFY(details->dropArea()->isDisabled());
        // Taken before the gate opens, so the rise checked at the end comes from the refetch that
        // follows a successful sending.
        const int reads = screen.backend->jobReads;
        gate.open();
        QTRY_COMPARE(screen.backend->originals.size(), 1);
        // One POST names both files in the order they were chosen. The fake numbers a file by the
        // uploads logged when it answers, so f1 and f2 also confirm the sequence: two uploads
        // under way together would both answer f2.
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
        // This failure stays set until it is reset, unlike the one for a lost post answer. The
        // failed file must remain in the list so that the user does not have to choose it again.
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
        // One upload for the failed attempt and one for the repeat. Nothing counts as uploaded
        // from the first try, and the originals are posted once.
        QCOMPARE(screen.backend->uploads.size(), 2);
    }

    void downloads_data()
    {
        // Three endings of one download. Cancelling the save dialog is the user's own choice and
        // gives no message, whereas a checksum failure gives a toast titled with the file's name,
        // so the user knows which file to fetch again.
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
        // The fake reports 0.3 of progress and then waits here, which keeps the row in its busy
        // state long enough to check the bar and the button.
        screen.backend->downloadGate = &gate;
        screen.backend->saveCancelled = cancelSave;
        if (fail)
            screen.backend->downloadFailure =
                ApiError(u"checksum"_s, u"Verifica checksum non riuscita."_s, 0);
        JobFileRow *row = screen.page->detailsTab()->fileRows().first();
        QTest::mouseClick(row->downloadButton(), Qt::LeftButton);
        QTRY_VERIFY(row->progressBar()->isVisible());
        QVERIFY(row->downloadButton()->isLoading());
        // Compared as a difference, so the cancelled row can show that no toast was added at all.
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
        // Whitespace alone and attachments without text are both refused. The last row also fixes
        // the trimming: " ciao " can be sent and arrives as "ciao".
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
        // Enter goes around the disabled button, so the composer has to apply the same rule
        // itself. Checking only the button would miss a blank message sent from the keyboard.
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
        // setPlainText() leaves the cursor at the start. At the end, the typed "bc" would be
        // appended if the limit let it through, and the last comparison makes sure no earlier
        // character was pushed out to make room.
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
        // Typed key by key instead of set as text, because it is the editor's key handling that
        // has to tell Shift+Enter from Enter. The break must read back as "\n" in the text to be
        // sent.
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
        // The post waits here while the second Enter and the click arrive. The fake logs a post
        // only after the gate, so the number of posts is checked once sending has ended.
        screen.backend->postGate = &gate;
        chat->composer().addAttachments({screen.file(u"photo.jpg"_s)});
        chat->editor()->setPlainText(u"Allego foto"_s);
        chat->editor()->setFocus();
        pressEnter(chat->editor());
        pressEnter(chat->editor());
        QTest::mouseClick(chat->sendButton(), Qt::LeftButton);
        QVERIFY(chat->composer().isSending());
        // Read-only while sending, so the text cannot drift away from what is on its way and from
        // the key that names it.
        QVERIFY(chat->editor()->isReadOnly());
        gate.open();
        QTRY_VERIFY(!chat->composer().isSending());
        QCOMPARE(screen.backend->posts.size(), 1);
        // The attachment is uploaded once with the kind "chat", and its id f1 goes out with the
        // message. Text and attachments are cleared only on success.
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
        // The fake stores the post first, then throws and clears its own flag. The next send
        // therefore succeeds without further scripting, and the log holds both attempts.
        QTRY_VERIFY(!composer.isSending());
        QCOMPARE(composer.text(), u"Quando è pronto?"_s);
        QCOMPARE(screen.toasts().last().tone, Toast::Tone::Error);
        const QString firstKey = screen.backend->posts.at(0).key;
        // Text and key both survive the failure. A fresh key here would make the server store the
        // repeated message as a second one.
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
        // Row 2 is message 6, a short text without attachments, so the receipt line is what can
        // make its height differ from the other side's copy.
        const int own = view->sizeHintForIndex(model.index(2)).height();
        screen.page->setUserIdSource([] { return u"someone else"_s; });
        // A second model holds the same message for another user, which turns it into a received
        // one. The same delegate measures it at the same width, so line wrapping is equal and any
        // difference in height comes from the side it is on.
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
        // Row 0 is message 3 and has no files, so Return does nothing there. Row 1 is message 4
        // with dyno.pdf, and the same key starts its download.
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
        // Fifty more messages make the list taller than the window. Odd ids are the user's own and
        // even ones the technician's, so both kinds of bubble take part.
        for (int i = 10; i < 60; ++i)
            messages.append(message(i, false, i % 2 ? 7 : 12, u"Messaggio numero %1"_s.arg(i)));
        answer.insert(u"messages"_s, messages);
        Screen screen(u"/jobs/J-7?tab=Chat"_s, answer);
        QVERIFY(screen.ready());
        QScrollBar *bar = screen.page->chatTab()->messageView()->verticalScrollBar();
        // The check for a maximum above 0 matters: before the layout the bar stands at 0 of 0,
        // which would pass as "at the end".
        QTRY_VERIFY(bar->maximum() > 0 && bar->value() == bar->maximum());
        // Scrolled to the top, as someone reading old messages would be. The new message must
        // still bring the view to the end.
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
        // The delegate wraps the text to the width in the option, so it must be the viewport's.
        // Another width would give other heights than the ones the view uses.
        option.rect = QRect(0, 0, view->viewport()->width(), 0);
        // The view lays its rows out in batches: the last ones may still be waiting for theirs.
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            const QModelIndex index = view->model()->index(row, 0);
            QTRY_COMPARE(view->visualRect(index).height(),
                         delegate->sizeHint(option, index).height());
        }
    }

    // The rows on screen when a long conversation opens are the newest, measured exactly in
    // the same turn that brought the record: measuring the older ones afterwards moves none of
    // them and the view stays on the newest.
    void newestMessagesOpenMeasuredOnScreen()
    {
        QJsonObject answer = record();
        QJsonArray messages = answer.value(u"messages"_s).toArray();
        // 290 messages with bodies of 1 to 13 repeated phrases, each third one with three more
        // lines. Enough rows lie above the screen that correcting their heights would visibly
        // shift the last ones if the view did not make up for it.
        for (int i = 10; i < 300; ++i)
            messages.append(message(i, false, i % 2 ? 7 : 12,
                                    u"Una riga lunga, "_s.repeated(1 + i % 13)
                                        + (i % 3 ? QString() : u"\npoi\naltre\nrighe"_s)));
        answer.insert(u"messages"_s, messages);
        Screen screen(u"/jobs/J-7?tab=Chat"_s, answer);
        QVERIFY(screen.ready());
        QListView *view = screen.page->chatTab()->messageView();
        const int rows = view->model()->rowCount();
        const QRect viewport = view->viewport()->rect();
        // Walks up from the newest row and stops at the first one outside the viewport, then
        // returns the rectangles from top to bottom. If the view were not at the end, the first
        // step would already stop and the list would be empty.
        const auto onScreen = [&] {
            QList<QRect> shown;
            for (int row = rows - 1; row >= 0; --row) {
                const QRect rect = view->visualRect(view->model()->index(row, 0));
                if (!rect.intersects(viewport))
                    break;
                shown.prepend(rect);
            }
            return shown;
        };
        const QList<QRect> first = onScreen();
        QVERIFY(first.size() >= 2);
        // The lower edge of the last row lies inside the viewport, so the newest message is fully
        // scrolled in and not merely touching the screen.
        QVERIFY(viewport.contains(first.last().bottomLeft()));
        auto *delegate = qobject_cast<ChatDelegate *>(view->itemDelegate());
        QVERIFY(delegate);
        QTRY_VERIFY(!delegate->hasEstimates());
        // Equal rectangles mean that neither the position nor the height of the visible rows
        // changed once the older estimates were replaced. Any difference would be a jump seen by
        // the user.
        QTRY_COMPARE(onScreen(), first);
    }

    // A body past the length a bubble shows is cut before it is laid out, line breaks and all,
    // and the row still measures and paints.
    void overlongMessageIsCutAndPainted()
    {
        QJsonObject answer = record();
        QJsonArray messages = answer.value(u"messages"_s).toArray();
        // Eleven characters repeated 3000 times give 33000 characters in 3000 short lines, so the
        // cut has to cope with line breaks as well as with length.
        messages.append(message(90, false, 12, u"riga lunga\n"_s.repeated(3000)));
        answer.insert(u"messages"_s, messages);
        Screen screen(u"/jobs/J-7?tab=Chat"_s, answer);
        QVERIFY(screen.ready());
        QListView *view = screen.page->chatTab()->messageView();
        const QModelIndex last = view->model()->index(view->model()->rowCount() - 1, 0);
        // The number of lines left after the cut: the limit divided by the 11 characters of one
        // line, plus one for a partial line. Half the line spacing for each keeps the bound loose,
        // but a body reduced to a few lines would still fail it.
        const int lines = ChatDelegate::kMaxBodyLength / int(u"riga lunga\n"_s.size()) + 1;
        QVERIFY(view->visualRect(last).height() >= lines * view->fontMetrics().lineSpacing() / 2);
        // Grabbing the viewport makes the delegate paint the row; measuring alone would not run
        // that path.
        QVERIFY(!view->viewport()->grab().isNull());
    }

    void timelineNewestFirst()
    {
        Screen screen(u"/jobs/J-7?tab=Timeline"_s, record(), u"en"_s);
        QVERIFY(screen.ready());
        const QList<ui::ListRow> &rows = screen.page->timelineTab()->listModel()->rows();
        QCOMPARE(rows.size(), 3);
        // Three automatic messages give three rows. Message 5 comes first and message 2 is in the
        // middle, its Italian sentence shown in the screen's language. Sorted the other way,
        // message 2 would still be in the middle, so it is the unread mark on row 0 that fixes the
        // direction.
        QCOMPARE(rows[1].title, u"Catalog price accepted on submission"_s);
        QVERIFY(rows[0].unread);
        QVERIFY(!rows[1].unread && !rows[2].unread);
    }

    void quoteButtonsOnlyOnTheLatestVersion()
    {
        Screen screen(u"/jobs/J-7?tab=Quote"_s, quotedRecord());
        QVERIFY(screen.ready());
        QuoteTab *tab = screen.page->quoteTab();
        QVERIFY(tab);
        QCOMPARE(tab->versionCards().size(), 2);
        // Version 1 is still marked sent, yet only the latest takes an answer.
        QVERIFY(!tab->acceptButton(1) && !tab->declineButton(1));
        // The buttons are looked up by version number, and a version that takes no answer gives
        // null. The tests use this to check both that a button exists and that it does not.
        QVERIFY(tab->acceptButton(2) && tab->declineButton(2));
        QCOMPARE(tab->agreedPriceText(), u"—"_s);
        QCOMPARE(tab->noticeText(),
                 u"The quote is ready: accept it to start the work, or decline it."_s);

        // The quotes are the same and only the action "accept-quote" is gone. Both buttons
        // disappear, so the permission comes from the server's actions and not from the state
        // "sent".
        QVERIFY(screen.update(quotedRecord({u"cancel"_s})));
        QVERIFY(!screen.page->quoteTab()->acceptButton(2));
        QVERIFY(!screen.page->quoteTab()->declineButton(2));
    }

    void acceptStoresTheAnswerWithoutARead()
    {
        Screen screen(u"/jobs/J-7?tab=Quote"_s, quotedRecord());
        QVERIFY(screen.ready());
        screen.cache().setData(jobqueries::jobList({}, {}, {}), QVariant(1));
        QJsonObject accepted = quotedRecord({u"cancel"_s});
        QJsonArray quotes = accepted.value(u"quotes"_s).toArray();
        // Position 1 holds version 2. The scripted answer is the whole job after acceptance, which
        // the screen is to store as it is.
        quotes.replace(1, quoteVersion(2, u"accepted"_s, 10800));
        accepted = with(
            accepted,
            {{u"quoteState"_s, u"accepted"_s}, {u"priceUnits"_s, 10800}, {u"quotes"_s, quotes}});
        screen.backend->actionAnswer = accepted;
        Gate gate;
        screen.backend->actionGate = &gate;
        // The count must be the same at the end: the action's answer already contains the new
        // record, and reading it again would cost a request and could briefly show the old state.
        const int reads = screen.backend->jobReads;

        QTest::mouseClick(screen.page->quoteTab()->acceptButton(2), Qt::LeftButton);
        QVERIFY(screen.fixture.feedback.openConfirmation());
        QVERIFY(!screen.fixture.feedback.openConfirmation()->danger);
        QVERIFY(confirm(screen.fixture.feedback));
        // While one answer is on its way, its button shows the loading state and the other is
        // disabled, so accept and decline cannot both be sent.
        QTRY_VERIFY(screen.page->quoteTab()->acceptButton(2)->isLoading());
        QVERIFY(!screen.page->quoteTab()->declineButton(2)->isEnabled());
        gate.open();
        QTRY_COMPARE(screen.page->quoteTab()->agreedPriceText(),
                     formatAmount(10800, WalletKind::Eur, Language::English));
        QCOMPARE(screen.backend->quoteActions, QStringList{u"accept-quote:2"_s});
        QCOMPARE(screen.backend->jobReads, reads);
        // The list also shows the job's state, so it is marked for a new read, while the job
        // itself needs none.
        QVERIFY(screen.cache().isStale(jobqueries::jobList({}, {}, {})));
        QVERIFY(!screen.page->quoteTab()->acceptButton(2));
    }

    void declineAsksInDangerAndReportsAFailure()
    {
        Screen screen(u"/jobs/J-7?tab=Quote"_s, quotedRecord());
        QVERIFY(screen.ready());
        // Set before the first press and kept throughout. The cancelled confirmation must not even
        // reach it, and the toast count of one later confirms that.
        screen.backend->actionFailure =
            ApiError(u"quote_version"_s, u"Il preventivo è scaduto o è stato sostituito."_s, 409);
        QTest::mouseClick(screen.page->quoteTab()->declineButton(2), Qt::LeftButton);
        QVERIFY(screen.fixture.feedback.openConfirmation()->danger);
        QCOMPARE(screen.fixture.feedback.openConfirmation()->message, u"Decline this quote?"_s);
        // Cancelling the confirmation sends nothing.
        QVERIFY(confirm(screen.fixture.feedback, false));
        QVERIFY(screen.backend->quoteActions.isEmpty());
        QTest::mouseClick(screen.page->quoteTab()->declineButton(2), Qt::LeftButton);
        QVERIFY(confirm(screen.fixture.feedback));
        QTRY_COMPARE(screen.toasts().size(), 1);
        QCOMPARE(screen.toasts().last().tone, Toast::Tone::Error);
        QCOMPARE(screen.toasts().last().title, u"The operation could not be completed."_s);
        // One entry after two presses: the first was cancelled in the confirmation. The version
        // goes with the action, so the server can refuse an answer to a quote that has been
        // replaced since.
        QCOMPARE(screen.backend->quoteActions, QStringList{u"reject-quote:2"_s});
        QTRY_VERIFY(!screen.page->quoteActions().busy());
        // The tab keeps the record it had.
        QVERIFY(screen.page->quoteTab()->declineButton(2)->isEnabled());
    }

    void quotePriceAndNotices_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QStringList>("lines");
        // Priced in euro although the job's wallet is in credits. Formatting the 240 units by the
        // job's wallet would give "120 credits", so the expected lines tell the two sources apart.
        const QJsonObject breakdown{
            {u"units"_s, 240},
            {u"savingUnits"_s, 40},
            {u"walletKind"_s, u"eur"_s},
            {u"lines"_s, QJsonArray{QJsonObject{{u"code"_s, u"PK"_s},
                                                {u"name"_s, u"Stage 1 + DPF"_s},
                                                {u"units"_s, 240},
                                                {u"operations"_s, QJsonArray{1, 2}}}}}};
        QTest::newRow("catalogue price whatever the quote state")
            << with(record(), {{u"quoteState"_s, u"pending"_s}}) << u"120 credits"_s << QString()
            << QStringList();
        // The breakdown's amounts are in its own wallet kind, not the job's.
        QTest::newRow("lines in the breakdown's wallet kind")
            << with(record(), {{u"price"_s, breakdown}}) << u"120 credits"_s << QString()
            << QStringList{
                   u"Stage 1 + DPF = "_s + formatAmount(240, WalletKind::Eur, Language::English),
                   u"Catalog savings: "_s + formatAmount(40, WalletKind::Eur, Language::English)};
        // These records carry prices inside their quote versions but no "price" of their own, so
        // no breakdown lines are expected even after acceptance.
        const QJsonObject heavy = quotedRecord();
        QTest::newRow("quote pending")
            << with(heavy, {{u"quoteState"_s, u"pending"_s}}) << u"—"_s
            << u"Heavy vehicle: we are preparing the quote. You will get a notification and an "
               "email when it is ready to accept."_s
            << QStringList();
        QTest::newRow("quote expired reads as pending")
            << with(heavy, {{u"quoteState"_s, u"expired"_s}}) << u"—"_s
            << u"Heavy vehicle: we are preparing the quote. You will get a notification and an "
               "email when it is ready to accept."_s
            << QStringList();
        QTest::newRow("quote declined")
            << with(heavy, {{u"quoteState"_s, u"rejected"_s}}) << u"—"_s
            << u"You declined the quote: we can send you a new one (write to us in the chat) or "
               "you can ask for cancellation in the Requests tab."_s
            << QStringList();
        QTest::newRow("quote accepted")
            << with(heavy, {{u"quoteState"_s, u"accepted"_s}, {u"priceUnits"_s, 10800}})
            << formatAmount(10800, WalletKind::Eur, Language::English) << QString()
            << QStringList();
    }
    void quotePriceAndNotices()
    {
        // Each row checks price, notice and lines together, so a rule that fixes one of them at
        // the cost of another is noticed.
        QFETCH(QJsonObject, answer);
        QFETCH(QString, price);
        QFETCH(QString, notice);
        QFETCH(QStringList, lines);
        Screen screen(u"/jobs/J-7?tab=Quote"_s, answer);
        QVERIFY(screen.ready());
        QuoteTab *tab = screen.page->quoteTab();
        QCOMPARE(tab->agreedPriceText(), price);
        QCOMPARE(tab->noticeText(), notice);
        QCOMPARE(tab->priceLines(), lines);
    }

    void quoteNoteReadsThroughTheEventLabels()
    {
        // The note is an event code here, not a sentence. It has to go through the same labels as
        // the timeline, or the user would read "catalog-accepted".
        QJsonObject answer = with(
            record(), {{u"quotes"_s,
                        QJsonArray{quoteVersion(1, u"accepted"_s, 240, u"catalog-accepted"_s)}}});
        Screen screen(u"/jobs/J-7?tab=Quote"_s, answer);
        QVERIFY(screen.ready());
        const QList<QWidget *> cards = screen.page->quoteTab()->versionCards();
        QCOMPARE(cards.size(), 1);
        QCOMPARE(cards[0]->findChild<QLabel *>(u"quote-note"_s)->text(),
                 u"Catalog price accepted on submission"_s);
        QCOMPARE(cards[0]->findChild<ui::StatusBadge *>(u"quote-state"_s)->text(),
                 screen.fixture.i18n.state(u"accepted"_s));
    }

    void requestsCard_data()
    {
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QString>("unlockedAt");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<bool>("card");
        // Built from local time and then turned into UTC, as the expected deadline is. The day
        // therefore stays 31 December for the user in whatever time zone the test runs.
        const QString lastDay =
            QDateTime(QDate(2025, 12, 31), QTime(15, 0)).toUTC().toString(Qt::ISODateWithMs);
        QTest::newRow("nothing offered") << QStringList() << QString() << QStringList() << false;
        QTest::newRow("deadline without kinds")
            << QStringList() << lastDay << QStringList() << true;
        QTest::newRow("kinds in their order, accept-quote is no case")
            << QStringList{u"revision"_s, u"accept-quote"_s, u"cancel"_s} << lastDay
            << QStringList{u"cancel"_s, u"revision"_s} << true;
        QTest::newRow("cancel and modify") << QStringList{u"modify"_s, u"cancel"_s} << QString()
                                           << QStringList{u"cancel"_s, u"modify"_s} << true;
    }
    void requestsCard()
    {
        QFETCH(QStringList, actions);
        QFETCH(QString, unlockedAt);
        QFETCH(QStringList, buttons);
        QFETCH(bool, card);
        QJsonObject answer = with(record(), {{u"actions"_s, QJsonArray::fromStringList(actions)}});
        if (!unlockedAt.isEmpty())
            answer.insert(u"unlockedAt"_s, unlockedAt);
        Screen screen(u"/jobs/J-7?tab=Requests"_s, answer);
        QVERIFY(screen.ready());
        RequestsTab *tab = screen.page->requestsTab();
        QCOMPARE(tab->actionsCard() != nullptr, card);
        QStringList shown;
        // Asks for each kind of request by name, which leaves out actions that are not requests:
        // "accept-quote" belongs to the Quote tab and must not make a button here.
        for (const QString &kind : {u"cancel"_s, u"modify"_s, u"revision"_s}) {
            if (tab->kindButton(kind))
                shown << kind;
        }
        QCOMPARE(shown, buttons);
        if (!buttons.isEmpty())
            QCOMPARE(tab->kindButton(buttons.first())->text(),
                     screen.fixture.i18n.event(buttons.first() + u"-requested"_s));
        // 31 December plus two months runs over February's end into early March.
        if (!unlockedAt.isEmpty())
            QCOMPARE(tab->deadlineText(),
                     u"Revisions can be requested until: "_s
                         + formatDateTime(QDateTime(QDate(2026, 3, 3), QTime(15, 0))
                                              .toUTC()
                                              .toString(Qt::ISODateWithMs),
                                          Language::English));
        else
            QCOMPARE(tab->deadlineText(), QString());
        // No row has cases, so the empty state shows even when the card with the buttons is there:
        // the two do not depend on each other.
        QVERIFY(tab->showsEmptyState());
    }

    void caseCardsShowTheReply()
    {
        // One request already answered and one still open. The second has no decision, and its
        // reason contains tags that must be shown as typed.
        const QJsonArray cases{
            QJsonObject{{u"id"_s, u"c1"_s},
                        {u"kind"_s, u"modify"_s},
                        {u"state"_s, u"rejected"_s},
                        {u"at"_s, u"2025-03-02T08:00:00Z"_s},
                        {u"reason"_s, u"Ho sbagliato motore.\nÈ il 2.0 TFSI."_s},
                        {u"decision"_s, u"La centralina indicata non è supportata."_s}},
            QJsonObject{{u"id"_s, u"c2"_s},
                        {u"kind"_s, u"cancel"_s},
                        {u"state"_s, u"pending"_s},
                        {u"at"_s, u"2025-03-03T08:00:00Z"_s},
                        {u"reason"_s, u"<b>Non</b> serve più"_s}}};
        Screen screen(u"/jobs/J-7?tab=Requests"_s, with(record(), {{u"cases"_s, cases}}));
        QVERIFY(screen.ready());
        RequestsTab *tab = screen.page->requestsTab();
        QVERIFY(!tab->showsEmptyState());
        const QList<QWidget *> cards = tab->caseCards();
        QCOMPARE(cards.size(), 2);
        QCOMPARE(cards[0]->findChild<QLabel *>(u"case-title"_s)->text(),
                 screen.fixture.i18n.event(u"modify-requested"_s));
        QCOMPARE(cards[0]->findChild<ui::StatusBadge *>(u"case-state"_s)->tone(),
                 theme::Tone::Rose);
        QCOMPARE(cards[0]->findChild<QLabel *>(u"case-decision-text"_s)->text(),
                 u"La centralina indicata non è supportata."_s);
        QCOMPARE(cards[1]->findChild<ui::StatusBadge *>(u"case-state"_s)->tone(),
                 theme::Tone::Amber);
        // The label must not exist at all while the request is pending; an empty one would leave a
        // gap or a heading without text.
        QVERIFY(!cards[1]->findChild<QLabel *>(u"case-decision-text"_s));
        QLabel *reason = cards[1]->findChild<QLabel *>(u"case-reason"_s);
        QCOMPARE(reason->textFormat(), Qt::PlainText);
        QCOMPARE(reason->text(), u"<b>Non</b> serve più"_s);
    }

    void modifyWaitsForAnOfferedFunction()
    {
        Screen screen(u"/jobs/J-7?tab=Requests"_s);
        QVERIFY(screen.ready());
        // The fake answers by the exact query text, so this has to be built by the same function
        // the draft uses. A query not in the table gives an empty object and so a catalogue
        // without functions.
        const QString query = catalogqueries::ecuFilter(u"Audi"_s, u"Bosch EDC17C64"_s);
        // The job asked for 1 and 2; the catalogue no longer sells either.
        screen.backend->catalogs.insert(query, catalogOf({{2, false}, {3, true}, {4, true}}));
        CaseDraft draft(screen.cache(), screen.fixture.context.api, screen.backend,
                        *screen.page->model().job(), u"modify"_s, {u"Auto"_s});
        QTRY_VERIFY(!draft.catalogFetching());
        QCOMPARE(screen.backend->catalogQueries, QStringList{query});
        draft.setReason(u"Cambiare funzioni"_s);
        // The job's functions 1 and 2 start ticked even though the catalogue does not offer them:
        // 1 is missing and 2 inactive. They count as ticked but not as something to send, so the
        // draft has to wait for another choice.
        QCOMPARE(draft.ticked().size(), 2);
        QVERIFY(!draft.canSend());
        draft.setTicked(OperationId::fromText(u"4"_s), true);
        draft.setTicked(OperationId::fromText(u"3"_s), true);
        QVERIFY(draft.canSend());
        // Only offered functions go out, in the order they were ticked: 4 before 3, with 1 and 2
        // left out.
        QCOMPARE(sentIds(draft.body()), (QStringList{u"4"_s, u"3"_s}));
        draft.setTicked(OperationId::fromText(u"4"_s), false);
        QCOMPARE(sentIds(draft.body()), QStringList{u"3"_s});

        // A failed read offers nothing, so nothing can be sent.
        screen.backend->catalogFailure = ApiError(u"not_found"_s, u"Non trovato"_s, 404);
        // Another brand and ECU give another query text, so the draft has to read from the server
        // and meets the failure. With the first job's vehicle the cached catalogue could have
        // answered.
        const jobs::Job other = jobs::Job::fromJson(with(
            record(),
            {{u"vehicle"_s,
              QJsonObject{{u"brand"_s, u"Seat"_s}, {u"model"_s, u"Leon"_s}, {u"ecu"_s, u"X"_s}}}}));
        CaseDraft failed(screen.cache(), screen.fixture.context.api, screen.backend, other,
                         u"modify"_s, {u"Auto"_s});
        failed.setReason(u"Motivo"_s);
        failed.setTicked(OperationId::fromText(u"3"_s), true);
        QTRY_VERIFY(!failed.catalogFetching());
        QVERIFY(failed.offered().isEmpty());
        QVERIFY(!failed.canSend());
    }

    void newVehicleChangesTheCatalogue()
    {
        Screen screen(u"/jobs/J-7?tab=Requests"_s);
        QVERIFY(screen.ready());
        // Put in the cache beforehand, so the brand and model lists are there as soon as the draft
        // asks and the test needs no server for them.
        screen.cache().setData(vehiclequeries::vehiclesKey(), QVariant::fromValue(vehicleFile()));
        const QString before = catalogqueries::ecuFilter(u"Audi"_s, u"Bosch EDC17C64"_s);
        const QString after = catalogqueries::ecuFilter(u"Audi"_s, u"Bosch MG1CS111"_s);
        // Function 1 is sold for both ECUs, 2 only for the old and 5 only for the new one. This
        // shows what happens to a tick that does not carry over and that a new offer is not ticked
        // by itself.
        screen.backend->catalogs.insert(before, catalogOf({{1, true}, {2, true}}));
        screen.backend->catalogs.insert(after, catalogOf({{1, true}, {5, true}}));
        const jobs::Job job = *screen.page->model().job();
        CaseDraft draft(screen.cache(), screen.fixture.context.api, screen.backend, job,
                        u"modify"_s, {u"Auto"_s, u"Camion"_s});
        QCOMPARE(draft.pickerStyle(), CaseDraft::PickerStyle::Cascade);
        QTRY_VERIFY(!draft.catalogFetching());
        draft.setReason(u"  Centralina sbagliata \n"_s);
        QVERIFY(draft.canSend());

        draft.setNewVehicle(true);
        QVERIFY(draft.cascade().isLoaded());
        // The job's category "Auto" has already chosen the car type, so the user starts at the
        // brand.
        QCOMPARE(draft.cascade().type(), VehicleType::Car);
        // Audi has a single model in the list but two engines, so the brand alone does not
        // complete the pick. The model is never selected here: with one candidate it follows on
        // its own, and so does the ECU after the engine.
        draft.cascade().select(CascadeLevel::Brand, u"Audi"_s);
        // Half a pick: the vehicle is still the job's, and the request waits for the rest.
        QVERIFY(!draft.selectionComplete());
        QCOMPARE(draft.vehicle(), job.vehicle);
        QVERIFY(!draft.canSend());
        draft.cascade().select(CascadeLevel::Engine, u"2.0 TFSI"_s);
        QVERIFY(draft.selectionComplete());
        QCOMPARE(draft.vehicle().ecu, u"Bosch MG1CS111"_s);
        QCOMPARE(draft.vehicle().category, u"Auto"_s);
        // Only what the pick describes is replaced. The plate and the category's wording come from
        // the job and must not be lost on the way.
        QCOMPARE(draft.vehicle().plate, job.vehicle.plate);
        QTRY_VERIFY(!draft.catalogFetching());
        // Exactly two reads: the job's catalogue and the one for the complete new vehicle. The
        // half pick in between asked for nothing.
        QCOMPARE(screen.backend->catalogQueries, (QStringList{before, after}));
        QVERIFY(draft.canSend());
        // 2 was ticked from the job but the new catalogue does not sell it.
        const QJsonObject body = draft.body();
        QCOMPARE(sentIds(body), QStringList{u"1"_s});
        QCOMPARE(body.value(u"reason"_s).toString(), u"Centralina sbagliata"_s);
        QCOMPARE(body.value(u"vehicle"_s).toObject().value(u"engine"_s).toString(), u"2.0 TFSI"_s);

        // Off again: the job's vehicle as it was, and its catalogue.
        draft.setNewVehicle(false);
        QCOMPARE(jobs::JobVehicle::fromJson(draft.body().value(u"vehicle"_s)), job.vehicle);
        QCOMPARE(draft.catalogQueryText(), before);
        // Function 2 is back in the request, so its tick was kept while the other catalogue could
        // not offer it. Clearing ticks on a change of vehicle would lose the user's choice.
        QCOMPARE(sentIds(draft.body()), (QStringList{u"1"_s, u"2"_s}));
    }

    // A catalogue-priced job without a model picks from the immobilizer menu: type, brand and
    // ECU complete the pick, model and engine go out empty.
    void immobilizerPickNeedsNoModel()
    {
        QJsonObject answer = record(u"received"_s);
        answer.insert(u"vehicle"_s, QJsonObject{{u"category"_s, u"Auto"_s},
                                                {u"brand"_s, u"Alfa Romeo"_s},
                                                {u"ecu"_s, u"Marelli IAW"_s},
                                                {u"plate"_s, u"AB123CD"_s}});
        Screen screen(u"/jobs/J-7?tab=Requests"_s, answer);
        QVERIFY(screen.ready());
        // Each brand has one ECU in the menu. Choosing BMW is therefore enough below: its ECU
        // follows without a selection of its own.
        const QList<ImmoEcuRecord> records{
            {u"Marelli IAW"_s, u"Alfa Romeo"_s, {normalisedKey(u"Alfa Romeo"_s)}, {u"IMMO OFF"_s}},
            {u"Bosch EDC17C50"_s, u"BMW"_s, {normalisedKey(u"BMW"_s)}, {u"IMMO OFF"_s}}};
        // The second argument gives the vehicle types of each brand. Both are cars, matching the
        // job's category, so BMW can be chosen without changing the type.
        screen.cache().setData(
            vehiclequeries::immoMenuKey(),
            QVariant::fromValue(ImmoMenu::build(
                {u"2026-12-01T06:30:00Z"_s, records},
                {{u"Alfa Romeo"_s, {VehicleType::Car}}, {u"BMW"_s, {VehicleType::Car}}})));
        const QString after = catalogqueries::ecuFilter(u"BMW"_s, u"Bosch EDC17C50"_s);
        screen.backend->catalogs.insert(after, catalogOf({{1, true}}));
        CaseDraft draft(screen.cache(), screen.fixture.context.api, screen.backend,
                        *screen.page->model().job(), u"modify"_s, {u"Auto"_s});
        // The record has neither model nor engine, which decides the style of the picker; the same
        // kind of draft for the Audi A4 gets the cascade.
        QCOMPARE(draft.pickerStyle(), CaseDraft::PickerStyle::Immo);
        draft.setReason(u"Altra vettura"_s);
        draft.setNewVehicle(true);
        QVERIFY(draft.immo().isLoaded());
        draft.immo().selectBrand(u"BMW"_s);
        QVERIFY(draft.selectionComplete());
        QCOMPARE(draft.vehicle().brand, u"BMW"_s);
        QCOMPARE(draft.vehicle().ecu, u"Bosch EDC17C50"_s);
        QCOMPARE(draft.vehicle().model, QString());
        QTRY_VERIFY(!draft.catalogFetching());
        QCOMPARE(screen.backend->catalogQueries.last(), after);
        QVERIFY(draft.canSend());
        // The job's second function is not in the catalogue for the new ECU and drops out of the
        // request; the first one stays.
        QCOMPARE(sentIds(draft.body()), QStringList{u"1"_s});
    }

    void otherKindsSendTheReasonOnly_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("cancel") << u"cancel"_s;
        QTest::newRow("revision") << u"revision"_s;
    }
    void otherKindsSendTheReasonOnly()
    {
        QFETCH(QString, kind);
        Screen screen(u"/jobs/J-7?tab=Requests"_s);
        QVERIFY(screen.ready());
        CaseDraft draft(screen.cache(), screen.fixture.context.api, screen.backend,
                        *screen.page->model().job(), kind, {u"Auto"_s});
        draft.setReason(u"   \n\t "_s);
        QVERIFY(!draft.canSend());
        draft.setReason(u"\n Non serve più \n"_s);
        QVERIFY(draft.canSend());
        const QJsonObject body = draft.body();
        QCOMPARE(body.value(u"kind"_s).toString(), kind);
        QCOMPARE(body.value(u"reason"_s).toString(), u"Non serve più"_s);
        // isNull() is true for an explicit null and false for a missing member, so the request
        // must name vehicle and operations with null and not leave them out.
        QVERIFY(body.value(u"vehicle"_s).isNull());
        QVERIFY(body.value(u"operations"_s).isNull());
        // No catalogue is read for these.
        QVERIFY(screen.backend->catalogQueries.isEmpty());
        // Longer than the limit, so the stored reason is cut to kMaxReason on setting. The length
        // is therefore right before anything is sent.
        draft.setReason(QString(2500, u'x'));
        QCOMPARE(draft.reason().size(), CaseDraft::kMaxReason);
    }

    void caseDialogSends_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("readFails");
        QTest::newRow("sent") << false << false;
        // The request went through; a failed read afterwards does not make it a failure.
        QTest::newRow("sent, the read after it fails") << false << true;
        QTest::newRow("refused") << true << false;
    }
    void caseDialogSends()
    {
        QFETCH(bool, refused);
        QFETCH(bool, readFails);
        Screen screen(u"/jobs/J-7?tab=Requests"_s,
                      with(record(), {{u"actions"_s, QJsonArray{u"cancel"_s}}}));
        QVERIFY(screen.ready());
        // The fake uses this refusal for one request and then clears it. The read failure on the
        // next statement works differently: it starts only when a request has been stored.
        if (refused)
            screen.backend->caseFailure = ApiError(u"case_pending"_s, u"Già in attesa"_s, 409);
        screen.backend->failReadsAfterCase = readFails;
        RequestsTab *tab = screen.page->requestsTab();
        QTest::mouseClick(tab->kindButton(u"cancel"_s), Qt::LeftButton);
        CaseDialog *dialog = tab->dialog();
        QVERIFY(dialog);
        // The focus reaches the reason a moment after the dialog opens. Typing before that could
        // go to another widget.
        QTRY_COMPARE(QApplication::focusWidget(), dialog->reasonEdit());
        QCOMPARE(dialog->modal()->title(), screen.fixture.i18n.event(u"cancel-requested"_s));
        QVERIFY(!dialog->sendButton()->isEnabled());
        QTest::keyClicks(dialog->reasonEdit(), u"Non serve piu"_s);
        QVERIFY(dialog->sendButton()->isEnabled());
        QTest::mouseClick(dialog->sendButton(), Qt::LeftButton);
        QCOMPARE(screen.fixture.feedback.openConfirmation()->message,
                 u"Send this request to the administrator?"_s);
        QVERIFY(confirm(screen.fixture.feedback));
        if (refused) {
            QTRY_VERIFY(dialog->errorBox()->isVisible());
            // The expected text goes through the same error translation as the dialog, so the test
            // does not depend on its wording, only on the right error being shown.
            QCOMPARE(dialog->errorBox()->text(),
                     screen.fixture.i18n.error(ErrorInfo::from(std::make_exception_ptr(
                         ApiError(u"case_pending"_s, u"Già in attesa"_s, 409)))));
            // After a refusal the dialog stays open with the typed reason, and the error is shown
            // inside it instead of as a toast, so the user can try again without retyping.
            QVERIFY(dialog->modal()->isOpen());
            QCOMPARE(dialog->reasonEdit()->toPlainText(), u"Non serve piu"_s);
            QVERIFY(screen.toasts().isEmpty());
            return;
        }
        QTRY_VERIFY(!tab->dialog());
        QCOMPARE(screen.backend->cases.size(), 1);
        QCOMPARE(screen.backend->cases[0].value(u"reason"_s).toString(), u"Non serve piu"_s);
        // Exactly one toast, also in the row where the following read is refused with 403. A
        // second one would tell the user that a request already stored had failed.
        QCOMPARE(screen.toasts().size(), 1);
        QCOMPARE(screen.toasts()[0].tone, Toast::Tone::Success);
        QCOMPARE(screen.toasts()[0].title, u"Request sent."_s);
    }

    void deliveryTab_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<int>("lockedRows");
        QTest::addColumn<int>("downloadRows");
        QTest::addColumn<QString>("emptyTitle");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<bool>("payment");
        // The same file appears as locked or as downloadable depending on the delivery state.
        // Without files the title comes from that state, "Delivered" or "None", and notes can be
        // there before any file is. The payment card goes with the blocked state only.
        QTest::newRow("blocked with files") << deliveredRecord(u"blocked"_s, true, u"eur"_s, -4550)
                                            << 1 << 0 << QString() << QString() << true;
        QTest::newRow("available without files")
            << deliveredRecord(u"available"_s, false, u"credits"_s, 10) << 0 << 0 << u"Delivered"_s
            << QString() << false;
        QTest::newRow("notes before any file")
            << deliveredRecord(u"none"_s, false, u"credits"_s, 10, u"Riga uno\nRiga due"_s) << 0
            << 0 << u"None"_s << u"Riga uno\nRiga due"_s << false;
        QTest::newRow("available with files")
            << deliveredRecord(u"available"_s, true, u"credits"_s, 10) << 0 << 1 << QString()
            << QString() << false;
    }
    void deliveryTab()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(int, lockedRows);
        QFETCH(int, downloadRows);
        QFETCH(QString, emptyTitle);
        QFETCH(QString, notes);
        QFETCH(bool, payment);
        Screen screen(u"/jobs/J-7?tab=Delivery"_s, answer);
        QVERIFY(screen.ready());
        DeliveryTab *tab = screen.page->deliveryTab();
        QVERIFY(tab);
        // A few turns of the event loop let the rows take their final visibility before they are
        // counted.
        for (int round = 0; round < 3; ++round)
            QCoreApplication::processEvents();
        int locked = 0;
        int downloads = 0;
        for (JobFileRow *row : tab->fileRows()) {
            // Counted separately and not as alternatives, so a row that showed both a download
            // button and the locked label would upset one of the two totals.
            if (row->downloadButton()->isVisible())
                ++downloads;
            if (row->lockedLabel()->isVisible()) {
                QCOMPARE(row->lockedLabel()->text(), u"Download available after payment."_s);
                ++locked;
            }
        }
        QCOMPARE(locked, lockedRows);
        QCOMPARE(downloads, downloadRows);
        QCOMPARE(tab->emptyTitle(), emptyTitle);
        QCOMPARE(tab->notesText(), notes);
        QCOMPARE(tab->paymentCard() != nullptr, payment);
        QCOMPARE(tab->stateBadge()->text(),
                 screen.fixture.i18n.state(answer.value(u"deliveryState"_s).toString()));
    }

    void paymentCard_data()
    {
        QTest::addColumn<QString>("wallet");
        QTest::addColumn<int>("balance");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("button");
        // The wallet decides both the amounts' format and the wording of the button: a euro wallet
        // is topped up, while credits are bought.
        QTest::newRow("euro, below zero")
            << u"eur"_s << -4550
            << QStringList{u"Agreed price: "_s
                               + formatAmount(6000, WalletKind::Eur, Language::English),
                           u"Wallet balance: "_s
                               + formatAmount(-4550, WalletKind::Eur, Language::English)}
            << u"Top up the exact missing amount"_s;
        QTest::newRow("credits")
            << u"credits"_s << 30
            << QStringList{u"Agreed price: "_s
                               + formatAmount(240, WalletKind::Credits, Language::English),
                           u"Wallet balance: "_s
                               + formatAmount(30, WalletKind::Credits, Language::English)}
            << u"Buy the exact missing credits"_s;
    }
    void paymentCard()
    {
        QFETCH(QString, wallet);
        QFETCH(int, balance);
        QFETCH(QStringList, lines);
        QFETCH(QString, button);
        Screen screen(u"/jobs/J-7?tab=Delivery"_s,
                      deliveredRecord(u"blocked"_s, true, wallet, balance));
        QVERIFY(screen.ready());
        DeliveryTab *tab = screen.page->deliveryTab();
        QCOMPARE(tab->paymentLines(), lines);
        // A balance below zero keeps its sign.
        if (balance < 0)
            QVERIFY(lines[1].contains(u'-') || lines[1].contains(QChar(0x2212)));
        QCOMPARE(tab->payButton()->text(), button);
    }

    void payOpensTheWalletWithTheOffer()
    {
        Screen screen(u"/jobs/J-7?tab=Delivery"_s,
                      deliveredRecord(u"blocked"_s, true, u"eur"_s, -4550));
        QVERIFY(screen.ready());
        Gate gate;
        // Keeps the offer on its way, so the second press falls into the time when the button is
        // loading. The count of one after the gate opens proves it was ignored.
        screen.backend->shortfallGate = &gate;
        QTest::mouseClick(screen.page->deliveryTab()->payButton(), Qt::LeftButton);
        QTRY_VERIFY(screen.page->deliveryTab()->payButton()->isLoading());
        // A second press while the offer is on its way asks for nothing more.
        QTest::mouseClick(screen.page->deliveryTab()->payButton(), Qt::LeftButton);
        gate.open();
        QTRY_COMPARE(screen.navigation().current().path, u"/wallet"_s);
        QCOMPARE(screen.backend->shortfalls, 1);
        // The offer travels as navigation data, never in the address.
        QCOMPARE(screen.navigation().current().query, QString());
        // The target screen reads the offer back from the navigation state with the same helper.
        // Every field is compared, so a value lost on the way is noticed.
        const std::optional<ShortfallOffer> offer =
            shortfallnav::offerIn(screen.navigation().state());
        QVERIFY(offer);
        QCOMPARE(*offer,
                 (ShortfallOffer{u"sf-1"_s, 1450, WalletKind::Eur, u"2030-01-01T10:00:00Z"_s}));
    }

    // Every text of the record shown on every tab reads as sent: markup from the server never
    // renders, in labels, tool tips or text views.
    void serverTextShownLiterally_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<int>("tab");
        // Reason and decision are both filled, so each text a request card can show is marked and
        // checked.
        const QJsonArray cases{QJsonObject{{u"id"_s, u"c1"_s},
                                           {u"kind"_s, u"revision"_s},
                                           {u"state"_s, u"accepted"_s},
                                           {u"at"_s, u"2025-03-06T08:00:00Z"_s},
                                           {u"reason"_s, u"Minimo instabile"_s},
                                           {u"decision"_s, u"Correggiamo"_s}}};
        // One row per tab, so a failure names the tab that rendered the markup.
        for (const JobTab tab : {JobTab::Details, JobTab::Chat, JobTab::Timeline})
            QTest::addRow("working, %s", qPrintable(jobs::tabName(tab)))
                << marked(record()) << int(tab);
        QTest::newRow("quote versions") << marked(quotedRecord()) << int(JobTab::Quote);
        QTest::newRow("cases") << marked(with(
            record(), {{u"cases"_s, cases}, {u"actions"_s, QJsonArray{u"cancel"_s, u"modify"_s}}}))
                               << int(JobTab::Requests);
        QTest::newRow("blocked delivery with notes")
            << marked(deliveredRecord(u"blocked"_s, true, u"eur"_s, -4550, u"Mappa eco"_s))
            << int(JobTab::Delivery);
        QTest::newRow("available delivery")
            << marked(deliveredRecord(u"available"_s, true, u"credits"_s, 10, u"Fatto"_s))
            << int(JobTab::Delivery);
    }
    void serverTextShownLiterally()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(int, tab);
        Screen screen(u"/jobs/J-7"_s, answer);
        QVERIFY(screen.ready());
        // Picked through the model and not by address, so the page first builds Details and then
        // moves to the tab under test.
        screen.page->model().pickTab(static_cast<JobTab>(tab));
        for (int round = 0; round < 10; ++round)
            QCoreApplication::processEvents();
        // Returns the places where the markup was taken as formatting; the list becomes the
        // failure message, so the widget concerned can be found directly.
        const QStringList rendered = orvtest::markupRendered(screen.page);
        QVERIFY2(rendered.isEmpty(), qPrintable(rendered.join(u'\n')));
        // The hostile texts did reach the tab, shown with their tags.
        QVERIFY(orvtest::markupShownLiterally(screen.page) > 0);
    }

    void refusedOfferStaysOnTheTab()
    {
        Screen screen(u"/jobs/J-7?tab=Delivery"_s,
                      deliveredRecord(u"blocked"_s, true, u"credits"_s, 0));
        QVERIFY(screen.ready());
        // The job may have changed on the server since it was shown. The refusal must leave the
        // user on the delivery, with a message and a button that works again.
        screen.backend->shortfallFailure = ApiError(u"transition"_s, u"Non bloccata"_s, 409);
        QTest::mouseClick(screen.page->deliveryTab()->payButton(), Qt::LeftButton);
        QTRY_COMPARE(screen.toasts().size(), 1);
        QCOMPARE(screen.toasts()[0].tone, Toast::Tone::Error);
        QCOMPARE(screen.navigation().current().path, u"/jobs/J-7"_s);
        QTRY_VERIFY(!screen.page->deliveryTab()->payButton()->isLoading());
    }

    void newTabScreenshots_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("suffix");
        // Two languages by two sizes. The longer words of either language can break a layout only
        // at the narrow width, so each combination is drawn.
        for (const QString &lang : {u"it"_s, u"en"_s}) {
            QTest::addRow("%s wide", qPrintable(lang)) << lang << QSize(1360, 880) << u"wide"_s;
            QTest::addRow("%s narrow", qPrintable(lang)) << lang << QSize(420, 800) << u"narrow"_s;
        }
    }
    void newTabScreenshots()
    {
        QFETCH(QString, lang);
        QFETCH(QSize, size);
        QFETCH(QString, suffix);
        const auto settle = [] {
            for (int round = 0; round < 10; ++round)
                QCoreApplication::processEvents();
        };
        // Lets layout and queued updates finish before the picture is taken, and returns the
        // result of saving so that a failed write fails the test. Names follow the pattern
        // "quote-versions-it-wide.png".
        const auto save = [&](QWidget *widget, const QString &name) {
            settle();
            return widget->grab().toImage().save(
                u"screenshots/jobdetail/%1-%2-%3.png"_s.arg(name, lang, suffix));
        };
        const QJsonObject breakdown{
            {u"units"_s, 10800},
            {u"walletKind"_s, u"eur"_s},
            {u"lines"_s, QJsonArray{QJsonObject{{u"code"_s, u"HD-STAGE1"_s},
                                                {u"name"_s, u"Stage 1 (heavy)"_s},
                                                {u"units"_s, 10800},
                                                {u"operations"_s, QJsonArray{1}}}}}};
        {
            // Each screen lives in a block of its own, so it is destroyed before the next is built
            // and only one window at a time competes for the focus during the keyboard walk.
            Screen screen(u"/jobs/J-7?tab=Quote"_s, with(quotedRecord(), {{u"price"_s, breakdown}}),
                          lang, size);
            QVERIFY(screen.ready());
            QVERIFY(save(screen.page, u"quote-versions"_s));
            ORV_VERIFY_KEYBOARD_WALK(screen.page);
        }
        const QJsonArray cases{
            QJsonObject{{u"id"_s, u"c1"_s},
                        {u"kind"_s, u"revision"_s},
                        {u"state"_s, u"accepted"_s},
                        {u"at"_s, u"2025-03-06T08:00:00Z"_s},
                        {u"reason"_s, u"Il minimo è instabile a freddo.\nSi spegne al semaforo."_s},
                        {u"decision"_s, u"Ricevuto: correggiamo la mappa del minimo."_s}},
            QJsonObject{{u"id"_s, u"c2"_s},
                        {u"kind"_s, u"cancel"_s},
                        {u"state"_s, u"pending"_s},
                        {u"at"_s, u"2025-03-07T08:00:00Z"_s},
                        {u"reason"_s, u"Cliente ha venduto il veicolo."_s}}};
        {
            // A delivered job is needed here because it offers a revision and has a deadline, so
            // the card, its date and both kinds of request fit in one picture.
            QJsonObject answer = with(deliveredRecord(u"available"_s, true, u"credits"_s, 10),
                                      {{u"cases"_s, cases},
                                       {u"actions"_s, QJsonArray{u"revision"_s}},
                                       {u"unlockedAt"_s, u"2025-12-31T15:00:00Z"_s}});
            Screen screen(u"/jobs/J-7?tab=Requests"_s, answer, lang, size);
            QVERIFY(screen.ready());
            QVERIFY(save(screen.page, u"requests-cases"_s));
            ORV_VERIFY_KEYBOARD_WALK(screen.page);
        }
        {
            Screen screen(u"/jobs/J-7?tab=Delivery"_s,
                          deliveredRecord(u"blocked"_s, true, u"eur"_s, -4550,
                                          u"Mappa eco applicata.\nChecksum corretto."_s),
                          lang, size);
            QVERIFY(screen.ready());
            QVERIFY(save(screen.page, u"delivery-blocked"_s));
            ORV_VERIFY_KEYBOARD_WALK(screen.page);
        }
        {
            Screen screen(
                u"/jobs/J-7?tab=Requests"_s,
                with(record(u"received"_s), {{u"actions"_s, QJsonArray{u"cancel"_s, u"modify"_s}}}),
                lang, size);
            QVERIFY(screen.ready());
            // Vehicles and catalogue are set before the dialog opens, as it may ask for them at
            // once. A query answered with the empty default would show a dialog without functions.
            screen.cache().setData(vehiclequeries::vehiclesKey(),
                                   QVariant::fromValue(vehicleFile()));
            screen.backend->catalogs.insert(
                catalogqueries::ecuFilter(u"Audi"_s, u"Bosch EDC17C64"_s),
                catalogOf({{1, true}, {2, true}, {3, true}}));
            screen.page->requestsTab()->openDialog(u"modify"_s);
            CaseDialog *dialog = screen.page->requestsTab()->dialog();
            // The dialog moves the focus inside a moment after opening; a list opened before
            // that would lose it.
            QTRY_COMPARE(QApplication::focusWidget(), dialog->reasonEdit());
            QTRY_VERIFY(!dialog->draft().catalogFetching());
            QTest::keyClicks(dialog->reasonEdit(), u"Il cliente ha montato un turbo diverso."_s);
            dialog->vehicleSwitch()->setChecked(true);
            // Stops at the brand on purpose: the picture shows the lists of a pick still under
            // way, with the engine left to choose.
            dialog->draft().cascade().select(CascadeLevel::Brand, u"Audi"_s);
            // Takes the window and not the page, as in the other pictures, so that the dialog is
            // in the image together with what lies around it.
            QVERIFY(save(&screen.window, u"case-dialog"_s));
            // The walk starts from the modal and expects the focus to stay inside it; leaving it
            // would let the keyboard reach controls behind the open dialog.
            ORV_VERIFY_KEYBOARD_WALK(dialog->modal(), orvtest::Focus::StaysInside);
        }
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
        // Chat and Quote have news so that the pictures include tab dots. The tab is picked in the
        // loop below, so the automatic choice has no effect on them.
        Screen screen(u"/jobs/J-7"_s, record(u"working"_s, unread({{"Chat", 2}, {"Quote", 1}})),
                      lang, size);
        QVERIFY(screen.ready());
        // Goes through the tabs by number, so a tab added to the enum and its count is drawn and
        // walked without a change here.
        for (int index = 0; index < jobs::kJobTabCount; ++index) {
            const auto tab = static_cast<JobTab>(index);
            screen.page->model().pickTab(tab);
            // A chosen file that is not sent yet makes the list and its Send button part of the
            // Details picture; the chat gets an attachment for the same reason.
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
            ORV_VERIFY_KEYBOARD_WALK(screen.page);
        }
        // A separate screen, since the cancelled header replaces the stage bar and cannot be seen
        // with the working record used above.
        Screen cancelled(u"/jobs/J-7"_s, record(u"cancelled"_s), lang, size);
        QVERIFY(cancelled.ready());
        for (int round = 0; round < 10; ++round)
            QCoreApplication::processEvents();
        QVERIFY(cancelled.page->grab().toImage().save(
            u"screenshots/jobdetail/cancelled-%1-%2.png"_s.arg(lang, suffix)));
    }
};

// Provides main() with the application object and runs the slots of the class. The moc output has
// to be included after it because the class with Q_OBJECT is declared in this source file and not
// in a header.
QTEST_MAIN(TstJobDetail)
#include "tst_jobdetail.moc"
