/*
 * Checks the JSON catalogues of the source tree in two ways. The first three tests read the files
 * directly and compare their structure: the same keys and placeholders in both languages, and
 * exact numbers of labels. The others go through an I18nProvider, built anew for English and for
 * Italian in every data row, and compare what it returns for a code with a written-out text. A new
 * state, event or error label therefore needs a higher count and, to have its words checked, a row
 * in the matching table.
 */
#include "core/i18n/i18nprovider.h"
#include "core/storage/memorystore.h"

#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtTest/QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace orv;

namespace {

// The folder is fixed at compile time by a build macro, which must expand to a string literal to
// be joined with the rest. The tests therefore find the files whatever directory they are started
// from.
const QString kFolder = QStringLiteral(ORV_SOURCE_DIR "/resources/i18n");

// A file that cannot be opened and one that is not valid JSON both give an empty object. No error
// is reported here; the exact counts in the key and label tests fail on it, since 0 is neither 408
// nor 42.
QJsonObject readJson(const QString &name)
{
    QFile file(kFolder + u'/' + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Collects the names between braces. A set is used because a translation may put its placeholders
// in another order or repeat one: "{n} items" and "{n} elementi" both give just `n`. Braces around
// anything but letters, digits and underscores do not match and are passed over.
QSet<QString> placeholdersOf(const QString &text)
{
    // Static, so that the expression is built once, although the function runs twice for every
    // key. Its first group is the name without the braces.
    static const QRegularExpression placeholder(u"\\{([A-Za-z0-9_]+)\\}"_s);
    QSet<QString> names;
    for (const auto &match : placeholder.globalMatch(text))
        names.insert(match.captured(1));
    return names;
}

// The shipped catalogue files behind a provider in the given language.
struct Shipped {
    // The language goes to the preferences, and the provider takes it from there; the folder is
    // the same for both languages.
    explicit Shipped(const QString &language)
        : prefs(store, language)
        , i18n(prefs, kFolder)
    {
    }
    // The order of these members is the order of their construction: the preferences are built on
    // the store, the provider on the preferences. Moving one would hand on a member that does not
    // exist yet.
    MemoryStore store;
    PreferenceStore prefs;
    I18nProvider i18n;
};

// Shared by the tables for texts, states and events. The names must be those QFETCH asks for, and
// Qt Test needs the columns before the first row; each row then fills them in this order: code,
// English, Italian.
void addLabelColumns()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("italian");
}

} // namespace

// The shipped texts and labels against the tables they were written from.
class CatalogueDataTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void bothLanguagesHaveTheSameKeys()
    {
        const QJsonObject english = readJson(u"en.json"_s);
        const QJsonObject italian = readJson(u"it.json"_s);
        // The 396 texts of the tables, plus the client's own additions named here.
        static const QStringList additions{
            u"top.moreEvents"_s, u"auth.keepUnavailable"_s, u"common.saveFailed"_s,
            u"auth.strength"_s,  u"auth.strength0"_s,       u"auth.strength1"_s,
            u"auth.strength2"_s, u"auth.strength3"_s,       u"auth.strength4"_s,
            u"nav.current"_s,    u"wiz.dropFolder"_s,       u"wiz.dropRemote"_s};
        // With the twelve additions the English file must have 396 + 12 = 408 entries. The Italian
        // number needs no check of its own, as it follows from the equal key lists below. A new
        // client text has to join the list above, or this count fails.
        QCOMPARE(english.size(), 396 + additions.size());
        // The count alone would miss an addition replaced by some other key; this loop names the
        // one that is gone.
        for (const QString &key : additions)
            QVERIFY2(english.contains(key), qPrintable(key));
        // QJsonObject returns its keys sorted, so the order of the entries in the two files does
        // not matter; a key found in one language alone makes the lists differ.
        const QStringList englishKeys = english.keys();
        QCOMPARE(englishKeys, italian.keys());

        // A key has two or three parts joined by dots, the first in lower-case letters only.
        // "common.save" and "auth.strength0" match; "Common.save", "save" and "a.b.c.d" do not.
        static const QRegularExpression dotted(u"^[a-z]+(\\.[A-Za-z0-9]+){1,2}$"_s);
        for (const QString &key : englishKeys) {
            QVERIFY2(dotted.match(key).hasMatch(), qPrintable(key));
            // toString() also gives an empty string for a value that is not text, so a number or a
            // nested object fails here too.
            QVERIFY2(!english.value(key).toString().isEmpty(), qPrintable(key));
            QVERIFY2(!italian.value(key).toString().isEmpty(), qPrintable(key));
        }
    }

    // A placeholder known to one language only would be shown as "{name}" in the other.
    void placeholdersMatchAcrossLanguages()
    {
        const QJsonObject english = readJson(u"en.json"_s);
        const QJsonObject italian = readJson(u"it.json"_s);
        // Going through the English keys is enough, because bothLanguagesHaveTheSameKeys()
        // compares the key lists. Here a key absent from the Italian file would just count as a
        // text without placeholders.
        for (auto it = english.constBegin(); it != english.constEnd(); ++it) {
            const QString &key = it.key();
            QVERIFY2(placeholdersOf(it.value().toString())
                         == placeholdersOf(italian.value(key).toString()),
                     qPrintable(key));
        }
    }

    void labelTablesAreComplete()
    {
        const QJsonObject labels = readJson(u"labels.json"_s);
        // A missing table reads as an empty object, so its size is 0 and the check fails without a
        // crash. The numbers 42 and 33 are also those of the rows in states_data() and
        // events_data().
        QCOMPARE(labels.value("states"_L1).toObject().size(), 42);
        QCOMPARE(labels.value("events"_L1).toObject().size(), 33);
        // The 48 error texts of the table, plus the client's own refusal of a file it cannot
        // read.
        const QJsonObject errors = labels.value("errors"_L1).toObject().value("en"_L1).toObject();
        // The error texts lie one level deeper, by language, and the English ones are counted. Of
        // the 49, 48 have a row in errorTexts_data(); file_unreadable is looked up by name
        // instead.
        QCOMPARE(errors.size(), 48 + 1);
        QVERIFY(errors.contains("file_unreadable"_L1));
    }

    // A sample, not the whole catalogue: the application's name and tagline and a part of the
    // `common` group. Each row is tagged with its key, so a failure names the text at once.
    void texts_data()
    {
        addLabelColumns();
        // The name is the same in both languages, so this row cannot show a mix-up of the two;
        // most rows below can.
        QTest::newRow("app.name") << u"app.name"_s << u"Orvanta Global"_s << u"Orvanta Global"_s;
        QTest::newRow("app.tagline") << u"app.tagline"_s << u"Professional ECU file service"_s
                                     << u"File service ECU professionale"_s;
        // The ellipsis is a single character, not three dots. The comparison is exact, so changing
        // it in the catalogue alone fails the row.
        QTest::newRow("common.loading")
            << u"common.loading"_s << u"Loading…"_s << u"Caricamento…"_s;
        QTest::newRow("common.save") << u"common.save"_s << u"Save"_s << u"Salva"_s;
        QTest::newRow("common.saving") << u"common.saving"_s << u"Saving…"_s << u"Salvataggio…"_s;
        QTest::newRow("common.cancel") << u"common.cancel"_s << u"Cancel"_s << u"Annulla"_s;
        QTest::newRow("common.confirm") << u"common.confirm"_s << u"Confirm"_s << u"Conferma"_s;
        QTest::newRow("common.back") << u"common.back"_s << u"Back"_s << u"Indietro"_s;
        QTest::newRow("common.next") << u"common.next"_s << u"Next"_s << u"Avanti"_s;
        QTest::newRow("common.close") << u"common.close"_s << u"Close"_s << u"Chiudi"_s;
        QTest::newRow("common.refresh") << u"common.refresh"_s << u"Refresh"_s << u"Aggiorna"_s;
        QTest::newRow("common.search") << u"common.search"_s << u"Search"_s << u"Cerca"_s;
        QTest::newRow("common.select") << u"common.select"_s << u"Select…"_s << u"Seleziona…"_s;
        // The Italian text has a straight apostrophe; a typographic one in the catalogue would not
        // compare equal.
        QTest::newRow("common.searchList")
            << u"common.searchList"_s << u"Search the list…"_s << u"Cerca nell'elenco…"_s;
        QTest::newRow("common.noResults")
            << u"common.noResults"_s << u"No results"_s << u"Nessun risultato"_s;
        QTest::newRow("common.optional")
            << u"common.optional"_s << u"optional"_s << u"facoltativo"_s;
        QTest::newRow("common.required")
            << u"common.required"_s << u"required"_s << u"obbligatorio"_s;
        QTest::newRow("common.remove") << u"common.remove"_s << u"Remove"_s << u"Rimuovi"_s;
        QTest::newRow("common.download") << u"common.download"_s << u"Download"_s << u"Scarica"_s;
        QTest::newRow("common.open") << u"common.open"_s << u"Open"_s << u"Apri"_s;
        QTest::newRow("common.yes") << u"common.yes"_s << u"Yes"_s << u"Sì"_s;
        QTest::newRow("common.no") << u"common.no"_s << u"No"_s << u"No"_s;
        QTest::newRow("common.retry") << u"common.retry"_s << u"Retry"_s << u"Riprova"_s;
        QTest::newRow("common.error")
            << u"common.error"_s << u"The operation could not be completed."_s
            << u"Operazione non completata."_s;
        QTest::newRow("common.done")
            << u"common.done"_s << u"Done."_s << u"Operazione completata."_s;
        QTest::newRow("common.copy") << u"common.copy"_s << u"Copy"_s << u"Copia"_s;
        QTest::newRow("common.copied") << u"common.copied"_s << u"Copied"_s << u"Copiato"_s;
        // texts() passes no values to t(), so the placeholder is expected back just as it stands
        // in the file.
        QTest::newRow("common.items") << u"common.items"_s << u"{n} items"_s << u"{n} elementi"_s;
    }
    void texts()
    {
        QFETCH(QString, code);
        QFETCH(QString, english);
        QFETCH(QString, italian);
        // Each check has a provider of its own, a temporary that lives until the comparison is
        // over. No language is switched on a living object, so one row cannot affect the next.
        QCOMPARE(Shipped(u"en"_s).i18n.t(code), english);
        QCOMPARE(Shipped(u"it"_s).i18n.t(code), italian);
    }

    // Two sorts of key lead to the same label: codes such as `working`, and Italian wordings such
    // as "In lavorazione". A state without a label is shown as the server sent it, so without the
    // second sort an English screen would show Italian words.
    void states_data()
    {
        addLabelColumns();
        QTest::newRow("manual-topup")
            << u"manual-topup"_s << u"Manual top-up"_s << u"Ricarica manuale"_s;
        QTest::newRow("received") << u"received"_s << u"Received"_s << u"Ricevuta"_s;
        // An Italian wording has to give itself in Italian and, in English, the same label as its
        // code, here `received`.
        QTest::newRow("Ricevuta") << u"Ricevuta"_s << u"Received"_s << u"Ricevuta"_s;
        QTest::newRow("working") << u"working"_s << u"In progress"_s << u"In lavorazione"_s;
        QTest::newRow("In lavorazione")
            << u"In lavorazione"_s << u"In progress"_s << u"In lavorazione"_s;
        QTest::newRow("verification") << u"verification"_s << u"Under review"_s << u"In verifica"_s;
        QTest::newRow("In verifica") << u"In verifica"_s << u"Under review"_s << u"In verifica"_s;
        QTest::newRow("waiting") << u"waiting"_s << u"Awaiting customer"_s
                                 << u"In attesa cliente"_s;
        QTest::newRow("In attesa cliente")
            << u"In attesa cliente"_s << u"Awaiting customer"_s << u"In attesa cliente"_s;
        QTest::newRow("pending") << u"pending"_s << u"Pending"_s << u"In attesa"_s;
        // No code in this table leads to "Awaiting quote"; the Italian wording is its one key.
        QTest::newRow("In attesa preventivo")
            << u"In attesa preventivo"_s << u"Awaiting quote"_s << u"In attesa preventivo"_s;
        QTest::newRow("sent") << u"sent"_s << u"Awaiting acceptance"_s
                              << u"In attesa accettazione"_s;
        QTest::newRow("In attesa accettazione")
            << u"In attesa accettazione"_s << u"Awaiting acceptance"_s
            << u"In attesa accettazione"_s;
        // Also keyed by its wording alone. The code `rejected` further down has the more general
        // "Rejected", so it cannot take this row's place.
        QTest::newRow("Preventivo rifiutato")
            << u"Preventivo rifiutato"_s << u"Quote declined"_s << u"Preventivo rifiutato"_s;
        QTest::newRow("blocked") << u"blocked"_s << u"Ready, awaiting payment"_s
                                 << u"Pronta in attesa pagamento"_s;
        QTest::newRow("Pronta in attesa pagamento")
            << u"Pronta in attesa pagamento"_s << u"Ready, awaiting payment"_s
            << u"Pronta in attesa pagamento"_s;
        QTest::newRow("paid") << u"paid"_s << u"Paid"_s << u"Pagato"_s;
        // Two codes and one wording share this label, so a label cannot be turned back into the
        // code it came from.
        QTest::newRow("available") << u"available"_s << u"Delivered"_s << u"Consegnata"_s;
        QTest::newRow("delivered") << u"delivered"_s << u"Delivered"_s << u"Consegnata"_s;
        QTest::newRow("Consegnata") << u"Consegnata"_s << u"Delivered"_s << u"Consegnata"_s;
        QTest::newRow("cancelled") << u"cancelled"_s << u"Cancelled"_s << u"Annullata"_s;
        QTest::newRow("Annullata") << u"Annullata"_s << u"Cancelled"_s << u"Annullata"_s;
        QTest::newRow("closed") << u"closed"_s << u"Closed"_s << u"Chiusa"_s;
        QTest::newRow("Chiusa") << u"Chiusa"_s << u"Closed"_s << u"Chiusa"_s;
        QTest::newRow("revision") << u"revision"_s << u"Revision requested"_s
                                  << u"Revisione richiesta"_s;
        QTest::newRow("Revisione richiesta")
            << u"Revisione richiesta"_s << u"Revision requested"_s << u"Revisione richiesta"_s;
        QTest::newRow("accepted") << u"accepted"_s << u"Accepted"_s << u"Accettato"_s;
        QTest::newRow("rejected") << u"rejected"_s << u"Rejected"_s << u"Rifiutato"_s;
        QTest::newRow("expired") << u"expired"_s << u"Expired"_s << u"Scaduto"_s;
        QTest::newRow("superseded") << u"superseded"_s << u"Superseded"_s << u"Sostituito"_s;
        QTest::newRow("issued") << u"issued"_s << u"Issued"_s << u"Emessa"_s;
        QTest::newRow("failed") << u"failed"_s << u"Failed"_s << u"Fallita"_s;
        QTest::newRow("none") << u"none"_s << u"None"_s << u"Nessuna"_s;
        QTest::newRow("unpaid") << u"unpaid"_s << u"Unpaid"_s << u"Non pagato"_s;
        QTest::newRow("refunded") << u"refunded"_s << u"Refunded"_s << u"Rimborsato"_s;
        QTest::newRow("partial-refund")
            << u"partial-refund"_s << u"Partially refunded"_s << u"Rimborso parziale"_s;
        // `purchase` and `settlement` also occur as kinds of wallet movements, so this table holds
        // labels for kinds as well as for states.
        QTest::newRow("purchase") << u"purchase"_s << u"Purchase"_s << u"Acquisto"_s;
        QTest::newRow("refund") << u"refund"_s << u"Refund"_s << u"Rimborso"_s;
        QTest::newRow("adjustment") << u"adjustment"_s << u"Adjustment"_s << u"Rettifica"_s;
        QTest::newRow("settlement")
            << u"settlement"_s << u"Delivery debit"_s << u"Addebito consegna"_s;
        // A purchase stays in `creating` while it has no payment page; the label is what the user
        // reads until then.
        QTest::newRow("creating") << u"creating"_s << u"Creating checkout"_s
                                  << u"Creazione checkout"_s;
        QTest::newRow("capturing")
            << u"capturing"_s << u"Confirming payment"_s << u"Conferma pagamento"_s;
    }
    void states()
    {
        QFETCH(QString, code);
        QFETCH(QString, english);
        QFETCH(QString, italian);
        QCOMPARE(Shipped(u"en"_s).i18n.state(code), english);
        QCOMPARE(Shipped(u"it"_s).i18n.state(code), italian);
    }

    // Some codes look like those of the state table but carry other words: the event `wait` is "In
    // attesa del cliente", the state `waiting` is "In attesa cliente". A row copied from one table
    // to the other would fail.
    void events_data()
    {
        addLabelColumns();
        QTest::newRow("catalog-accepted")
            << u"catalog-accepted"_s << u"Catalog price accepted on submission"_s
            << u"Listino accettato all'invio"_s;
        // The one event here that is also keyed by its Italian wording; the other rows go by code.
        QTest::newRow("Listino accettato all'invio")
            << u"Listino accettato all'invio"_s << u"Catalog price accepted on submission"_s
            << u"Listino accettato all'invio"_s;
        QTest::newRow("quote-expired")
            << u"quote-expired"_s << u"Quote expired"_s << u"Preventivo scaduto"_s;
        QTest::newRow("message") << u"message"_s << u"New message"_s << u"Nuovo messaggio"_s;
        QTest::newRow("quote-sent")
            << u"quote-sent"_s << u"Quote updated"_s << u"Preventivo aggiornato"_s;
        QTest::newRow("accept-quote")
            << u"accept-quote"_s << u"Quote accepted"_s << u"Preventivo accettato"_s;
        // Differs from `reject` further down, which concerns the request and reads "Request
        // declined".
        QTest::newRow("reject-quote")
            << u"reject-quote"_s << u"Quote declined"_s << u"Preventivo rifiutato"_s;
        QTest::newRow("deliver") << u"deliver"_s << u"Delivery published"_s
                                 << u"Consegna pubblicata"_s;
        QTest::newRow("payment-settled")
            << u"payment-settled"_s << u"Payment completed: delivery available"_s
            << u"Pagamento completato: consegna disponibile"_s;
        QTest::newRow("pricing-updated")
            << u"pricing-updated"_s << u"Wallet type or price tier updated"_s
            << u"Tipo cliente o fascia tariffaria aggiornati"_s;
        QTest::newRow("purchase-paid")
            << u"purchase-paid"_s << u"Top-up completed"_s << u"Ricarica completata"_s;
        // `start` and `rework` share one label, so the text does not tell a first start from a
        // repeated one.
        QTest::newRow("start") << u"start"_s << u"Work started"_s << u"Lavorazione iniziata"_s;
        QTest::newRow("rework") << u"rework"_s << u"Work started"_s << u"Lavorazione iniziata"_s;
        QTest::newRow("verify") << u"verify"_s << u"Work under review"_s << u"Lavoro in verifica"_s;
        QTest::newRow("wait") << u"wait"_s << u"Awaiting customer"_s << u"In attesa del cliente"_s;
        QTest::newRow("reject") << u"reject"_s << u"Request declined"_s << u"Richiesta rifiutata"_s;
        QTest::newRow("close") << u"close"_s << u"Job closed"_s << u"Lavoro chiuso"_s;
        // The cancel, modify and revision events each come in three forms: requested, accepted and
        // rejected. The English label for the last says "declined", not the word in the code.
        QTest::newRow("cancel-requested")
            << u"cancel-requested"_s << u"Cancellation requested"_s << u"Annullamento richiesto"_s;
        QTest::newRow("cancel-accepted")
            << u"cancel-accepted"_s << u"Cancellation accepted"_s << u"Annullamento accettato"_s;
        QTest::newRow("cancel-rejected")
            << u"cancel-rejected"_s << u"Cancellation declined"_s << u"Annullamento rifiutato"_s;
        QTest::newRow("modify-requested")
            << u"modify-requested"_s << u"Change requested"_s << u"Modifica richiesta"_s;
        QTest::newRow("modify-accepted")
            << u"modify-accepted"_s << u"Change accepted"_s << u"Modifica accettata"_s;
        QTest::newRow("modify-rejected")
            << u"modify-rejected"_s << u"Change declined"_s << u"Modifica rifiutata"_s;
        QTest::newRow("revision-requested")
            << u"revision-requested"_s << u"Revision requested"_s << u"Revisione richiesta"_s;
        QTest::newRow("revision-accepted")
            << u"revision-accepted"_s << u"Revision accepted"_s << u"Revisione accettata"_s;
        QTest::newRow("revision-rejected")
            << u"revision-rejected"_s << u"Revision declined"_s << u"Revisione rifiutata"_s;
        QTest::newRow("original-added")
            << u"original-added"_s << u"New original file"_s << u"Nuovo file originale"_s;
        QTest::newRow("balance-adjusted")
            << u"balance-adjusted"_s << u"Balance updated"_s << u"Saldo aggiornato"_s;
        QTest::newRow("invoice-issued")
            << u"invoice-issued"_s << u"Invoice available"_s << u"Fattura disponibile"_s;
        QTest::newRow("invoice-pending")
            << u"invoice-pending"_s << u"Invoice pending"_s << u"Fattura in preparazione"_s;
        QTest::newRow("invoice-failed")
            << u"invoice-failed"_s << u"Invoice issuance requires review"_s
            << u"Emissione fattura da verificare"_s;
        // `received` and `refund` are keys of the state table too, with the labels "Received" and
        // "Refund". The two lookups have to stay apart, or an event would get the shorter text.
        QTest::newRow("received") << u"received"_s << u"Request received"_s
                                  << u"Richiesta ricevuta"_s;
        QTest::newRow("refund") << u"refund"_s << u"Wallet refund"_s
                                << u"Rimborso sul portafoglio"_s;
    }
    void events()
    {
        QFETCH(QString, code);
        QFETCH(QString, english);
        QFETCH(QString, italian);
        QCOMPARE(Shipped(u"en"_s).i18n.event(code), english);
        QCOMPARE(Shipped(u"it"_s).i18n.event(code), italian);
    }

    // In Italian an API error always reads as its own message, so only English is in the table.
    void errorTexts_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("english");
        QTest::newRow("supported_missing")
            << u"supported_missing"_s
            << u"This ECU combination is no longer available. Refresh the list."_s;
        QTest::newRow("wallet_precision")
            << u"wallet_precision"_s
            << u"Use at most two decimals for EUR, or increments of 0.5 for credits."_s;
        QTest::newRow("wallet_changed")
            << u"wallet_changed"_s
            << u"Your wallet type has changed. Refresh the summary before confirming."_s;
        QTest::newRow("price_unavailable")
            << u"price_unavailable"_s
            << u"A selected operation is not priced for your wallet type and price tier."_s;
        QTest::newRow("ecu_unavailable")
            << u"ecu_unavailable"_s << u"A selected function is not available for this ECU."_s;
        QTest::newRow("upgrade_required")
            << u"upgrade_required"_s << u"Please update the application to use an EUR wallet."_s;
        QTest::newRow("stripe_minimum")
            << u"stripe_minimum"_s
            << u"Card payments require at least EUR 0.50. Use PayPal or a larger top-up."_s;
        QTest::newRow("half_credits") << u"half_credits"_s << u"Use increments of 0.5 credits."_s;
        QTest::newRow("login") << u"login"_s
                               << u"Invalid email, password or authentication code."_s;
        QTest::newRow("email_unverified")
            << u"email_unverified"_s << u"Verify your email address before signing in."_s;
        QTest::newRow("session") << u"session"_s
                                 << u"Your session has expired. Please sign in again."_s;
        QTest::newRow("suspended")
            << u"suspended"_s << u"Your account is suspended. Contact support."_s;
        QTest::newRow("password") << u"password"_s
                                  << u"Use a password between 12 and 200 characters."_s;
        QTest::newRow("billing") << u"billing"_s
                                 << u"Check your billing information and tax identifiers."_s;
        QTest::newRow("required_field")
            << u"required_field"_s << u"Complete all required vehicle fields."_s;
        // Adjacent literals are joined into one string before the suffix applies. The space before
        // the break is needed, or "binary" and "signature" would run together.
        QTest::newRow("archive_required")
            << u"archive_required"_s
            << u"Files over 16 MiB must be ZIP, RAR or 7z archives with a valid binary "
               u"signature."_s;
        QTest::newRow("file_too_large")
            << u"file_too_large"_s << u"The maximum file size is 128 MiB."_s;
        QTest::newRow("price_changed")
            << u"price_changed"_s << u"The price has changed. Review and confirm the new total."_s;
        // This code and the next share one text, so a test that has to tell them apart must
        // compare the code, as the wallet screen's test does.
        QTest::newRow("shortfall_changed")
            << u"shortfall_changed"_s
            << u"The payment offer has changed or expired. Calculate the missing credits again."_s;
        QTest::newRow("shortfall_expired")
            << u"shortfall_expired"_s
            << u"The payment offer has changed or expired. Calculate the missing credits again."_s;
        QTest::newRow("quote_version")
            << u"quote_version"_s
            << u"This quote has expired or been updated. Refresh the request."_s;
        QTest::newRow("minimum")
            << u"minimum"_s
            << u"Respect the displayed minimum top-up. Credit purchases require whole credits."_s;
        // The two promotion codes share a text as well, so the user is not told that a limit was
        // the reason.
        QTest::newRow("promotion")
            << u"promotion"_s << u"This promotion is not available for this purchase."_s;
        QTest::newRow("promotion_limit")
            << u"promotion_limit"_s << u"This promotion is not available for this purchase."_s;
        QTest::newRow("provider_unconfigured")
            << u"provider_unconfigured"_s
            << u"This payment method is not configured. Contact support."_s;
        QTest::newRow("token") << u"token"_s << u"Invalid or expired code."_s;
        QTest::newRow("account_exists")
            << u"account_exists"_s << u"This email is unavailable. Use password recovery."_s;
        QTest::newRow("case")
            << u"case"_s
            << u"This request is not allowed in the current state or the two-month revision "
               u"period has ended."_s;
        QTest::newRow("case_pending")
            << u"case_pending"_s << u"A request of this type is already pending."_s;
        QTest::newRow("checksum") << u"checksum"_s
                                  << u"File checksum verification failed. Download it again."_s;
        QTest::newRow("payment_required")
            << u"payment_required"_s << u"Complete payment before downloading this delivery."_s;
        QTest::newRow("not_found")
            << u"not_found"_s << u"The requested resource is not available."_s;
        QTest::newRow("locked") << u"locked"_s << u"Too many attempts. Try again in 15 minutes."_s;
        QTest::newRow("email") << u"email"_s << u"Invalid email address."_s;
        // An unreachable server cannot have sent this error, yet the test builds it like the
        // others, as only the text found for the code is checked.
        QTest::newRow("network") << u"network"_s
                                 << u"Server unreachable. Check your connection and retry."_s;
        QTest::newRow("certificate")
            << u"certificate"_s
            << u"The server's certificate is not trusted. Check the server address."_s;
        QTest::newRow("rate_limit")
            << u"rate_limit"_s << u"Too many requests. Wait a few seconds and retry."_s;
        // `cancelled` is a state too, with the label "Cancelled"; as an error it speaks of a
        // transfer, so the two tables cannot be merged.
        QTest::newRow("cancelled") << u"cancelled"_s << u"Transfer cancelled."_s;
        QTest::newRow("category") << u"category"_s
                                  << u"Vehicle category not accepted by the server."_s;
        QTest::newRow("operations") << u"operations"_s << u"Invalid function selection."_s;
        QTest::newRow("original_required")
            << u"original_required"_s << u"Upload at least one original file."_s;
        QTest::newRow("transition")
            << u"transition"_s << u"This action is not available in the current state."_s;
        QTest::newRow("country") << u"country"_s << u"Use the two-letter country code."_s;
        QTest::newRow("language") << u"language"_s << u"Invalid language."_s;
        QTest::newRow("invalid_field") << u"invalid_field"_s << u"Check the highlighted field."_s;
        QTest::newRow("modification")
            << u"modification"_s << u"Specify the new data and functions."_s;
        QTest::newRow("files") << u"files"_s << u"You cannot add originals in the current state."_s;
        QTest::newRow("customer") << u"customer"_s << u"Customer account not available."_s;
    }
    void errorTexts()
    {
        QFETCH(QString, code);
        QFETCH(QString, english);
        // The message differs from every English text in the table, so each comparison shows where
        // its text came from: the catalogue in English, the server in Italian.
        const ErrorInfo error = ErrorInfo::api(code, u"Messaggio del server."_s);
        QCOMPARE(Shipped(u"en"_s).i18n.error(error), english);
        // The code has an English entry in each of these rows, yet in Italian the server's message
        // has to come through unchanged.
        QCOMPARE(Shipped(u"it"_s).i18n.error(error), u"Messaggio del server."_s);
    }
};

// Runs on a QCoreApplication and so without a display, as nothing here is a widget. The .moc file
// is included because a class with Q_OBJECT is defined in this source file and its generated code
// needs that definition.
QTEST_GUILESS_MAIN(CatalogueDataTest)
#include "tst_i18ncatalogue.moc"
