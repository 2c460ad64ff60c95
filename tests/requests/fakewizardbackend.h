#pragma once

#include "core/api/apierror.h"
#include "core/async/latch.h"
#include "requests/wizard/wizardbackend.h"

#include <QtCore/QHash>
#include <QtCore/QJsonArray>

#include <functional>
#include <optional>

namespace orvtest {

// A server for the request flows, scripted by the test: catalogues by query, the price as a
// function of the selection, uploads that may be held and cancelled, jobs recorded.
class FakeWizardBackend final : public orv::WizardBackend {
public:
    // Catalogues by query ("" general, "/quote", an ECU filter); a missing one is refused (404).
    QHash<QString, orv::Catalog> catalogs;
    int catalogReads = 0;

    // The answer of a price read; by default the sum of the ticked operations' ids.
    std::function<orv::PriceQuote(const QList<orv::OperationId> &, const QString &)> pricer;
    std::optional<orv::ApiError> priceFailure;
    QList<QStringList> priced; // ids of every price read, in order

    // Uploads: each is held until release() when `holdUploads` is set.
    bool holdUploads = false;
    QStringList uploaded; // names, in order of completed uploads
    QStringList started;  // names, in order of starts
    std::optional<orv::ApiError> uploadFailure;
    int nextFileId = 1;

    std::optional<orv::ApiError> jobFailure;
    QList<QJsonObject> jobBodies;
    QString jobId = QStringLiteral("J1");

    void release()
    {
        if (m_held)
            std::exchange(m_held, std::nullopt)->open();
    }
    [[nodiscard]] bool holding() const { return m_held.has_value(); }

    QCoro::Task<orv::Catalog> catalog(QString query) override
    {
        ++catalogReads;
        const auto it = catalogs.constFind(query);
        if (it == catalogs.cend())
            throw orv::ApiError(QStringLiteral("not_found"), QStringLiteral("no"), 404);
        co_return *it;
    }

    QCoro::Task<orv::PriceQuote> price(QList<orv::OperationId> ids, QString filter) override
    {
        QStringList texts;
        for (const orv::OperationId &id : ids)
            texts << id.text();
        priced << texts;
        if (priceFailure)
            throw *priceFailure;
        if (pricer)
            co_return pricer(ids, filter);
        orv::PriceQuote quote;
        for (const orv::OperationId &id : ids)
            quote.price.units += id.text().toLongLong();
        quote.price.normalUnits = quote.price.units;
        quote.fingerprint = QStringLiteral("fp-%1").arg(quote.price.units);
        co_return quote;
    }

    QCoro::Task<orv::FileRef> upload(orv::LocalFile file, orv::ProgressListener progress,
                                     QPointer<orv::AbortSignal> signal) override
    {
        started << file.name;
        if (progress)
            progress(0.5);
        if (holdUploads) {
            orv::Latch latch;
            m_held = latch;
            QObject guard;
            if (signal)
                QObject::connect(signal, &orv::AbortSignal::aborted, &guard, [this] { release(); });
            co_await latch;
            if (signal && signal->isAborted())
                throw orv::ApiError(QStringLiteral("cancelled"),
                                    QStringLiteral("Trasferimento annullato."), 0);
        }
        if (uploadFailure)
            throw *uploadFailure;
        uploaded << file.name;
        orv::FileRef ref;
        ref.id = QStringLiteral("F%1").arg(nextFileId++);
        ref.name = file.name;
        ref.size = file.size;
        co_return ref;
    }

    QCoro::Task<QJsonObject> createJob(QJsonObject body) override
    {
        jobBodies << body;
        if (jobFailure)
            throw *jobFailure;
        co_return QJsonObject{{QStringLiteral("id"), jobId}};
    }

private:
    std::optional<orv::Latch> m_held;
};

} // namespace orvtest
