/*
 * Checks how a job's raw server values become what the screens show: a tone and an open flag for a
 * label, a title and a heading for a vehicle, a text for an id. Each test runs once for each row
 * of its data function and calls plain functions, so rows are independent and need no server or
 * window. Many rows fix what happens to unexpected input, which must give a default and not an
 * error.
 */
#include "jobs/records/jobstatus.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using orv::theme::Tone;

class TstJobStatus final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void labels_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<Tone>("tone");
        QTest::addColumn<bool>("open");
        QTest::newRow("received") << u"Ricevuta"_s << Tone::Blue << true;
        QTest::newRow("awaiting quote") << u"In attesa preventivo"_s << Tone::Amber << true;
        QTest::newRow("awaiting acceptance") << u"In attesa accettazione"_s << Tone::Amber << true;
        QTest::newRow("awaiting customer") << u"In attesa cliente"_s << Tone::Amber << true;
        QTest::newRow("in progress") << u"In lavorazione"_s << Tone::Cyan << true;
        QTest::newRow("under review") << u"In verifica"_s << Tone::Violet << true;
        QTest::newRow("awaiting payment")
            << u"Pronta in attesa pagamento"_s << Tone::Orange << true;
        QTest::newRow("delivered stays open") << u"Consegnata"_s << Tone::Emerald << true;
        QTest::newRow("revision") << u"Revisione richiesta"_s << Tone::Fuchsia << true;
        // Shares its tone with the cancelled label but stays open, so the tone cannot stand in for
        // the open flag.
        QTest::newRow("quote declined") << u"Preventivo rifiutato"_s << Tone::Rose << true;
        QTest::newRow("cancelled") << u"Annullata"_s << Tone::Rose << false;
        QTest::newRow("closed") << u"Chiusa"_s << Tone::Slate << false;
        QTest::newRow("unknown is slate and open") << u"Sospesa"_s << Tone::Slate << true;
        // Labels are matched exactly: Chiusa is closed, while chiusa counts as unknown and is
        // therefore open. Both are slate, so the flag alone tells them apart.
        QTest::newRow("case matters") << u"chiusa"_s << Tone::Slate << true;
        QTest::newRow("empty") << QString() << Tone::Slate << true;
    }
    void labels()
    {
        QFETCH(QString, label);
        QFETCH(Tone, tone);
        QFETCH(bool, open);
        QCOMPARE(orv::jobs::labelTone(label), tone);
        QCOMPARE(orv::jobs::isOpenLabel(label), open);
    }

    void vehicleTitle_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("heading");
        QTest::newRow("all three")
            << R"({"brand":"Fiat","model":"Panda","engine":"1.2","ecu":"ME7"})"_ba
            << u"Fiat Panda 1.2"_s << u"Fiat Panda 1.2"_s;
        QTest::newRow("model missing")
            << R"({"brand":"Fiat","engine":"1.2"})"_ba << u"Fiat 1.2"_s << u"Fiat 1.2"_s;
        // The number and the array are dropped, and the title is TDI with no blanks left in front
        // for the missing parts.
        QTest::newRow("wrong types count as empty")
            << R"({"brand":7,"model":["x"],"engine":"TDI","ecu":"EDC17"})"_ba << u"TDI"_s
            << u"TDI"_s;
        // The heading falls back to the ECU when the title is empty; with a title, as in the first
        // row, the ECU is left out.
        QTest::newRow("only the ecu")
            << R"({"brand":"","ecu":"EDC17C46"})"_ba << QString() << u"EDC17C46"_s;
        QTest::newRow("not an object") << R"([1,2])"_ba << QString() << QString();
    }
    void vehicleTitle()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, title);
        QFETCH(QString, heading);
        // An array is passed on as an array, so that fromJson itself has to cope with a value that
        // is not an object.
        const QJsonDocument document = QJsonDocument::fromJson(json);
        const auto vehicle = orv::jobs::JobVehicle::fromJson(
            document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array()));
        QCOMPARE(orv::jobs::vehicleTitle(vehicle), title);
        QCOMPARE(orv::jobs::vehicleHeading(vehicle), heading);
    }

    void idText_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("text") << QJsonValue(u"u-17"_s) << u"u-17"_s;
        QTest::newRow("whole number") << QJsonValue(17) << u"17"_s;
        // This is 2^53 - 1, the top of the range in which a double holds each whole number
        // exactly. It must come out digit for digit, not rounded or with an exponent.
        QTest::newRow("large number")
            << QJsonValue(qint64(9007199254740991)) << u"9007199254740991"_s;
        // A fraction gives an empty text; rounding 1.5 could name another record.
        QTest::newRow("fraction") << QJsonValue(1.5) << QString();
        QTest::newRow("null") << QJsonValue() << QString();
        QTest::newRow("flag") << QJsonValue(true) << QString();
    }
    void idText()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QString, text);
        QCOMPARE(orv::jobs::idText(value), text);
    }
};

QTEST_GUILESS_MAIN(TstJobStatus)
#include "tst_jobstatus.moc"
