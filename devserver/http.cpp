/*
 * Translates between QHttpServer and the plain Request and Reply values that handlers work with.
 * Request::from copies the parsed request, and its accessors then pick out headers, query values,
 * the bearer token and a JSON body. Handlers build their answer with the Reply factories, where
 * the error forms end in the same JSON shape and take their text from errorMessage. writeReply
 * finally puts the finished value on a responder.
 */
#include "http.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtHttpServer/QHttpServerRequest>
#include <QtHttpServer/QHttpServerResponder>

using namespace Qt::StringLiterals;

namespace orvdev {

namespace {

QByteArray methodName(QHttpServerRequest::Method method)
{
    using M = QHttpServerRequest::Method;
    switch (method) {
    case M::Get:
        return "GET"_ba;
    case M::Put:
        return "PUT"_ba;
    case M::Delete:
        return "DELETE"_ba;
    case M::Post:
        return "POST"_ba;
    case M::Head:
        return "HEAD"_ba;
    case M::Options:
        return "OPTIONS"_ba;
    case M::Patch:
        return "PATCH"_ba;
    case M::Connect:
        return "CONNECT"_ba;
    case M::Trace:
        return "TRACE"_ba;
    // Covers the unknown method and combined flag values, so a route lookup gets a name that
    // matches no real method.
    default:
        return "UNKNOWN"_ba;
    }
}

} // namespace

Request Request::from(const QHttpServerRequest &request)
{
    Request copy;
    copy.method = methodName(request.method());
    // Percent escapes are resolved here, so "/api/files/a%20b" becomes "/api/files/a b" before
    // anyone compares paths.
    copy.path = request.url().path(QUrl::FullyDecoded);
    copy.query = request.query();
    // Lower-casing the names makes lookups independent of the client's spelling. insert replaces
    // an earlier entry, so of a repeated header the last value remains.
    for (const auto &[name, value] : request.headers())
        copy.headers.insert(name.toLower(), value);
    copy.body = request.body();
    return copy;
}

QByteArray Request::header(const QByteArray &lowerCaseName) const
{
    // A missing header gives an empty array, the same as a header sent without a value.
    return headers.value(lowerCaseName);
}

QString Request::queryValue(const QString &key) const
{
    // The first value wins when a key is repeated, and an absent key gives an empty string.
    // QUrlQuery leaves "+" as a plus sign, so a space has to arrive as %20.
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

QString Request::bearerToken() const
{
    const QByteArray value = header("authorization"_ba).trimmed();
    constexpr qsizetype kSchemeLength = 7; // "Bearer "
    // Trimming comes first, so a bare "Bearer " shrinks to 6 characters and is turned away by the
    // size test. The scheme is compared without regard to case: "bearer abc" has 10 characters,
    // its first 7 match, and "abc" is returned.
    if (value.size() <= kSchemeLength
        || !value.first(kSchemeLength).toLower().startsWith("bearer "))
        return {};
    return QString::fromLatin1(value.mid(kSchemeLength).trimmed());
}

std::optional<QJsonObject> Request::jsonObject() const
{
    // Lets handlers whose fields are optional be called without a body; fromJson would report an
    // error for empty input.
    if (body.trimmed().isEmpty())
        return QJsonObject();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // Valid JSON of another shape, such as [1, 2], is refused here as well as broken syntax, so
    // callers need just one check.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

Reply Reply::json(const QJsonValue &value, int status)
{
    Reply reply;
    reply.status = status;
    // QJsonDocument takes an array or an object at the top level. Any other value, such as a
    // number, goes through toObject and is sent as {}.
    reply.body = value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                                 : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    reply.headers.append({"Content-Type"_ba, "application/json"_ba});
    return reply;
}

Reply Reply::noContent()
{
    Reply reply;
    reply.status = 204;
    return reply;
}

Reply Reply::error(int status, const QString &code)
{
    // Takes the message from the table, so a code without an entry is sent as its own message.
    return error(status, code, errorMessage(code));
}

Reply Reply::error(int status, const QString &code, const QString &message)
{
    return json(QJsonObject{{u"code"_s, code}, {u"message"_s, message}}, status);
}

void writeReply(QHttpServerResponder &responder, const Reply &reply)
{
    // The cast passes the number on unchanged, so a status is not limited to the named enum
    // values.
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
    for (const auto &[name, value] : reply.headers)
        responder.writeHeader(name, value);
    // Taken from the body at this point, so a handler must not put its own Content-Length among
    // the headers. It has to precede writeBody, since headers cannot follow the body.
    responder.writeHeader("Content-Length"_ba, QByteArray::number(reply.body.size()));
    responder.writeBody(reply.body);
}

QString errorMessage(const QString &code)
{
    // Built once, on the first call, and shared by later ones. The keys are the codes that clients
    // receive, so renaming one changes the protocol.
    static const QHash<QString, QString> messages = {
        {u"account_exists"_s,
         u"Questo indirizzo email non è disponibile. Usa il recupero password."_s},
        {u"archive_required"_s,
         u"Oltre 16 MiB è necessario un archivio ZIP, RAR o 7z con firma valida."_s},
        {u"billing"_s, u"Controlla i dati di fatturazione e gli identificativi fiscali."_s},
        {u"category"_s, u"Categoria del veicolo non accettata dal server."_s},
        {u"country"_s, u"Usa il codice paese a due lettere."_s},
        {u"ecu_unavailable"_s,
         u"Una funzione selezionata non è disponibile per questa centralina."_s},
        {u"email"_s, u"Indirizzo email non valido."_s},
        {u"email_unverified"_s, u"Verifica il tuo indirizzo email prima di accedere."_s},
        {u"file_too_large"_s, u"Il file supera 128 MiB."_s},
        {u"files"_s, u"Non puoi aggiungere file originali nello stato attuale."_s},
        {u"half_credits"_s, u"Usa multipli di 0,5 crediti."_s},
        {u"invalid_field"_s, u"Controlla il campo evidenziato."_s},
        {u"language"_s, u"Lingua non valida."_s},
        {u"locked"_s, u"Troppi tentativi. Riprova tra 15 minuti."_s},
        {u"minimum"_s, u"Rispetta la ricarica minima indicata. Gli acquisti di crediti richiedono "
                       "crediti interi."_s},
        {u"login"_s, u"Email, password o codice di autenticazione non validi."_s},
        {u"not_found"_s, u"La risorsa richiesta non è disponibile."_s},
        {u"operations"_s, u"Selezione delle funzioni non valida."_s},
        {u"original_required"_s, u"Carica almeno un file originale."_s},
        {u"payment_required"_s, u"Completa il pagamento prima di scaricare questa consegna."_s},
        {u"password"_s, u"Usa una password tra 12 e 200 caratteri."_s},
        {u"promotion"_s, u"Questa promozione non è disponibile per questo acquisto."_s},
        {u"promotion_limit"_s, u"Questa promozione non è disponibile per questo acquisto."_s},
        {u"provider_unconfigured"_s,
         u"Questo metodo di pagamento non è configurato. Contatta l'assistenza."_s},
        {u"price_changed"_s, u"Il prezzo è cambiato. Controlla e conferma il nuovo totale."_s},
        {u"price_unavailable"_s,
         u"Una funzione selezionata non ha un prezzo per il tuo portafoglio e il tuo listino."_s},
        {u"required_field"_s, u"Completa tutti i campi obbligatori del veicolo."_s},
        {u"session"_s, u"Sessione scaduta. Accedi nuovamente."_s},
        {u"shortfall_changed"_s, u"L'offerta di pagamento è cambiata o scaduta. Calcola di nuovo "
                                 "i crediti mancanti."_s},
        {u"shortfall_expired"_s, u"L'offerta di pagamento è cambiata o scaduta. Calcola di nuovo "
                                 "i crediti mancanti."_s},
        {u"stripe_minimum"_s, u"I pagamenti con carta richiedono almeno 0,50 EUR. Usa PayPal o una "
                              "ricarica maggiore."_s},
        {u"suspended"_s, u"Il tuo account è sospeso. Contatta l'assistenza."_s},
        {u"token"_s, u"Codice non valido o scaduto."_s},
        {u"transition"_s, u"Azione non disponibile nello stato attuale."_s},
        {u"unavailable"_s, u"Servizio momentaneamente non disponibile. Riprova tra poco."_s},
        {u"upgrade_required"_s, u"Aggiorna l'applicazione per usare un portafoglio in EUR."_s},
        {u"wallet_precision"_s,
         u"Usa al massimo due decimali per gli EUR, o multipli di 0,5 per i crediti."_s},
        {u"wallet_changed"_s,
         u"Il tipo di portafoglio è cambiato. Aggiorna il riepilogo prima di confermare."_s},
    };
    // An unlisted code comes back as it is: "method_not_allowed" has no entry, so the hub's 405
    // for a wrong negotiate method carries that word as its message too.
    return messages.value(code, code);
}

} // namespace orvdev
