#pragma once

// What a workshop's client does to put a job on a local server, done directly over HTTP: upload
// an original, ask for the price, submit. For tests that need a job to exist as the customer
// would have made it.
#include "serverclient.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QUuid>

namespace jobsubmit {

// A vehicle record with every field present: `category`, a car's brand, model and year.
inline QJsonObject vehicle(const QString &category)
{
    using namespace Qt::StringLiterals;
    QJsonObject record;
    for (const QString &field : {u"category"_s, u"brand"_s, u"model"_s, u"engine"_s, u"ecu"_s,
                                 u"year"_s, u"displacement"_s, u"power"_s, u"powerUnit"_s,
                                 u"tool"_s, u"method"_s, u"plate"_s, u"vin"_s, u"notes"_s})
        record.insert(field, QString());
    record.insert(u"category"_s, category);
    record.insert(u"brand"_s, u"Volkswagen"_s);
    record.insert(u"model"_s, u"Golf"_s);
    record.insert(u"year"_s, u"2019"_s);
    return record;
}

// Uploads `bytes` as a file of `kind` ("original", "chat"); the file's id, empty on failure.
inline QString upload(ServerClient &client, const QString &token,
                      const QString &kind = QStringLiteral("original"),
                      const QByteArray &bytes = "original bytes of an ECU read")
{
    using namespace Qt::StringLiterals;
    return client
        .send({.method = "POST",
               .path = u"/api/files?kind=%1&name=read.bin"_s.arg(kind),
               .body = bytes,
               .token = token,
               .contentType = "application/octet-stream"})
        .object()
        .value("id"_L1)
        .toString();
}

// A request priced at once from the general catalogue; the job record.
inline QJsonObject submit(ServerClient &client, const QString &token, const QList<int> &ids = {101},
                          const QJsonObject &vehicleRecord = vehicle(QStringLiteral("Auto")))
{
    using namespace Qt::StringLiterals;
    QJsonArray operations;
    for (const int id : ids)
        operations.append(id);
    const QJsonObject quote = client
                                  .send({.method = "POST",
                                         .path = u"/api/price"_s,
                                         .body = QJsonDocument(operations).toJson(),
                                         .token = token})
                                  .object();
    const QJsonObject price = quote.value("price"_L1).toObject();
    return client
        .post(u"/api/jobs"_s,
              {{u"vehicle"_s, vehicleRecord},
               {u"operations"_s, operations},
               {u"files"_s, QJsonArray{upload(client, token, u"original"_s)}},
               {u"acceptedUnits"_s, price.value("units"_L1)},
               {u"priceFingerprint"_s, quote.value("fingerprint"_L1)},
               {u"walletKind"_s, price.value("walletKind"_L1)},
               {u"idempotencyKey"_s, QUuid::createUuid().toString()}},
              token)
        .object();
}

// A heavy-vehicle request that waits for its quote; the job record.
inline QJsonObject submitQuoteRequest(ServerClient &client, const QString &token)
{
    using namespace Qt::StringLiterals;
    return client
        .post(u"/api/jobs"_s,
              {{u"vehicle"_s, vehicle(u"Camion"_s)},
               {u"operations"_s, QJsonArray{201}},
               {u"files"_s, QJsonArray{upload(client, token, u"original"_s)}},
               {u"walletKind"_s, u"credits"_s},
               {u"idempotencyKey"_s, QUuid::createUuid().toString()}},
              token)
        .object();
}

// Runs a technician step on the job through the control API.
inline HttpResult step(ServerClient &client, const QString &jobId, const QString &name,
                       QJsonObject params = {})
{
    using namespace Qt::StringLiterals;
    params.insert(u"step"_s, name);
    return client.post(u"/_dev/jobs/%1/step"_s.arg(jobId), params);
}

} // namespace jobsubmit
