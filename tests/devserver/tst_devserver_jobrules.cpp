#include "devserver/jobrules.h"

#include <QtTest/QTest>

using namespace Qt::StringLiterals;

// The display label and the customer's actions, worked out from a job's state fields.
class JobRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void label_data()
    {
        QTest::addColumn<QString>("operational");
        QTest::addColumn<QString>("quoteState");
        QTest::addColumn<QString>("deliveryState");
        QTest::addColumn<QStringList>("openCases");
        QTest::addColumn<QString>("label");
        const auto row = [](const char *name, const QString &operational, const QString &quote,
                            const QString &delivery, const QStringList &cases,
                            const QString &label) {
            QTest::newRow(name) << operational << quote << delivery << cases << label;
        };
        row("priced at once", u"received"_s, u"accepted"_s, u"none"_s, {}, u"Ricevuta"_s);
        row("quote to be sent", u"received"_s, u"pending"_s, u"none"_s, {},
            u"In attesa preventivo"_s);
        row("quote expired", u"received"_s, u"expired"_s, u"none"_s, {}, u"In attesa preventivo"_s);
        row("quote sent", u"received"_s, u"sent"_s, u"none"_s, {}, u"In attesa accettazione"_s);
        row("quote declined", u"received"_s, u"rejected"_s, u"none"_s, {},
            u"Preventivo rifiutato"_s);
        row("waiting for the customer", u"waiting"_s, u"accepted"_s, u"none"_s, {},
            u"In attesa cliente"_s);
        row("working", u"working"_s, u"accepted"_s, u"none"_s, {}, u"In lavorazione"_s);
        row("working on a revision", u"revision"_s, u"accepted"_s, u"available"_s, {},
            u"In lavorazione"_s);
        row("under review", u"verification"_s, u"accepted"_s, u"none"_s, {}, u"In verifica"_s);
        row("delivered, not paid", u"delivered"_s, u"accepted"_s, u"blocked"_s, {},
            u"Pronta in attesa pagamento"_s);
        row("delivered and paid", u"delivered"_s, u"accepted"_s, u"available"_s, {},
            u"Consegnata"_s);
        row("revision asked", u"delivered"_s, u"accepted"_s, u"available"_s, {u"revision"_s},
            u"Revisione richiesta"_s);
        row("cancellation asked changes nothing yet", u"working"_s, u"accepted"_s, u"none"_s,
            {u"cancel"_s}, u"In lavorazione"_s);
        row("closed beats a pending revision", u"closed"_s, u"accepted"_s, u"available"_s,
            {u"revision"_s}, u"Chiusa"_s);
        row("cancelled beats a sent quote", u"cancelled"_s, u"sent"_s, u"none"_s, {},
            u"Annullata"_s);
        row("unknown state", u"paused"_s, u"accepted"_s, u"none"_s, {}, u"Ricevuta"_s);
    }
    void label()
    {
        QFETCH(QString, operational);
        QFETCH(QString, quoteState);
        QFETCH(QString, deliveryState);
        QFETCH(QStringList, openCases);
        QFETCH(QString, label);
        QCOMPARE(orvdev::jobLabel(operational, quoteState, deliveryState, openCases), label);
    }

    void actions_data()
    {
        const QDateTime unlocked(QDate(2026, 1, 31), QTime(10, 0), Qt::UTC);
        QTest::addColumn<QString>("operational");
        QTest::addColumn<QString>("quoteState");
        QTest::addColumn<QString>("deliveryState");
        QTest::addColumn<QStringList>("openCases");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QStringList>("actions");
        const QDateTime none;
        QTest::newRow("received") << u"received"_s << u"accepted"_s << u"none"_s << QStringList()
                                  << none << QStringList{u"cancel"_s, u"modify"_s};
        QTest::newRow("quote sent")
            << u"received"_s << u"sent"_s << u"none"_s << QStringList() << none
            << QStringList{u"accept-quote"_s, u"cancel"_s, u"modify"_s};
        QTest::newRow("cancellation pending") << u"working"_s << u"accepted"_s << u"none"_s
                                              << QStringList{u"cancel"_s} << none << QStringList();
        QTest::newRow("under review") << u"verification"_s << u"accepted"_s << u"none"_s
                                      << QStringList() << none << QStringList();
        QTest::newRow("delivery blocked") << u"delivered"_s << u"accepted"_s << u"blocked"_s
                                          << QStringList() << none << QStringList();
        // Two calendar months from 31 January end on the last day of March.
        QTest::newRow("revision on the last day")
            << u"delivered"_s << u"accepted"_s << u"available"_s << QStringList()
            << QDateTime(QDate(2026, 3, 31), QTime(10, 0), Qt::UTC) << QStringList{u"revision"_s};
        QTest::newRow("revision period over")
            << u"closed"_s << u"accepted"_s << u"available"_s << QStringList()
            << QDateTime(QDate(2026, 3, 31), QTime(10, 0, 1), Qt::UTC) << QStringList();
        QTest::newRow("revision after closing")
            << u"closed"_s << u"accepted"_s << u"available"_s << QStringList() << unlocked
            << QStringList{u"revision"_s};
        QTest::newRow("revision already pending")
            << u"delivered"_s << u"accepted"_s << u"available"_s << QStringList{u"revision"_s}
            << unlocked << QStringList();
        QTest::newRow("cancelled")
            << u"cancelled"_s << u"sent"_s << u"none"_s << QStringList() << none << QStringList();
    }
    void actions()
    {
        QFETCH(QString, operational);
        QFETCH(QString, quoteState);
        QFETCH(QString, deliveryState);
        QFETCH(QStringList, openCases);
        QFETCH(QDateTime, now);
        QFETCH(QStringList, actions);
        const QDateTime unlocked = deliveryState == u"available"_s
                                       ? QDateTime(QDate(2026, 1, 31), QTime(10, 0), Qt::UTC)
                                       : QDateTime();
        QCOMPARE(orvdev::jobActions(operational, quoteState, deliveryState, openCases, unlocked,
                                    now.isValid() ? now : unlocked),
                 actions);
    }

    // The deadline keeps the day number and lets a day the month lacks run over, as clients
    // count it: QDate::addMonths would stop at the month's last day instead.
    void revisionDeadline_data()
    {
        QTest::addColumn<QDate>("unlocked");
        QTest::addColumn<QDate>("deadline");
        QTest::newRow("31 December runs into March") << QDate(2025, 12, 31) << QDate(2026, 3, 3);
        QTest::newRow("leap February") << QDate(2027, 12, 31) << QDate(2028, 3, 2);
        QTest::newRow("30 December") << QDate(2025, 12, 30) << QDate(2026, 3, 2);
        QTest::newRow("end of January") << QDate(2026, 1, 31) << QDate(2026, 3, 31);
        QTest::newRow("mid year") << QDate(2026, 6, 15) << QDate(2026, 8, 15);
        QTest::newRow("November into the next year") << QDate(2026, 11, 20) << QDate(2027, 1, 20);
    }
    void revisionDeadline()
    {
        QFETCH(QDate, unlocked);
        QFETCH(QDate, deadline);
        const QDateTime at(unlocked, QTime(18, 30));
        const QDateTime end = orvdev::revisionDeadline(at.toUTC());
        QCOMPARE(end.toLocalTime(), QDateTime(deadline, QTime(18, 30)));
        const QStringList revision{u"revision"_s};
        QCOMPARE(orvdev::jobActions(u"delivered"_s, u"accepted"_s, u"available"_s, {}, at, end),
                 revision);
        QCOMPARE(orvdev::jobActions(u"delivered"_s, u"accepted"_s, u"available"_s, {}, at,
                                    end.addSecs(1)),
                 QStringList());
    }
};

QTEST_GUILESS_MAIN(JobRulesTest)
#include "tst_devserver_jobrules.moc"
