/*
 * Reads the two data files, keeps one parsed copy per path, and combines the brand file with a
 * server answer into the immobilizer menu. vehicleFile() and immoBrandFile() both go through
 * cachedFile(), each with its own static cache, and throw DataFileError when opening or parsing
 * fails. The coroutines sit on top of them, so an exception thrown inside reaches the caller when
 * it awaits the task.
 */
#include "requests/vehicles/vehicledataloader.h"

#include "core/api/apiclient.h"
#include "resources/resourcepaths.h"

#include <QtCore/QFile>
#include <QtCore/QHash>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

QByteArray readWhole(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DataFileError(path);
    return file.readAll();
}

// Parsed files by path. Only successes are stored, which is what makes a failed read retry.
template<typename T, typename Parse>
std::shared_ptr<const T> cachedFile(QHash<QString, std::shared_ptr<const T>> &cache,
                                    const QString &path, Parse parse)
{
    if (const auto kept = cache.value(path))
        return kept;
    std::optional<T> parsed = parse(readWhole(path));
    if (!parsed)
        throw DataFileError(path);
    auto shared = std::make_shared<const T>(std::move(*parsed));
    cache.insert(path, shared);
    return shared;
}

} // namespace

DataFileError::DataFileError(QString path)
    : m_path(std::move(path))
{
}

std::shared_ptr<const VehicleFile> vehicleFile(const QString &path)
{
    static QHash<QString, std::shared_ptr<const VehicleFile>> cache;
    // An empty path is resolved before the lookup, so the default and the same path given
    // explicitly share one cache entry.
    const QString resolved = path.isEmpty() ? QString::fromLatin1(resources::kVehicleFile) : path;
    return cachedFile(cache, resolved,
                      [](const QByteArray &json) { return VehicleFile::parse(json); });
}

std::shared_ptr<const QList<ImmoBrandEntry>> immoBrandFile(const QString &path)
{
    static QHash<QString, std::shared_ptr<const QList<ImmoBrandEntry>>> cache;
    const QString resolved = path.isEmpty() ? QString::fromLatin1(resources::kImmoBrandFile) : path;
    return cachedFile(cache, resolved,
                      [](const QByteArray &json) { return parseImmoBrandFile(json); });
}

QCoro::Task<std::shared_ptr<const VehicleFile>> loadVehicleFile(QString path)
{
    co_return vehicleFile(path);
}

QCoro::Task<ImmoMenu> loadImmoMenu(ApiClient &api, QString brandFilePath)
{
    // The task starts running when it is created, so the request is under way while the brand file
    // is read.
    QCoro::Task<std::optional<QJsonValue>> request = api.apiRequest(u"/immo/ecus"_s);
    std::shared_ptr<const QList<ImmoBrandEntry>> brands;
    std::exception_ptr brandFailure;
    try {
        brands = immoBrandFile(brandFilePath);
    } catch (...) {
        // A catch handler cannot contain co_await, so the exception is held until the request has
        // been awaited.
        brandFailure = std::current_exception();
    }
    // The server's failure wins: it is the one a retry may cure.
    const std::optional<QJsonValue> answer = co_await request;
    if (brandFailure)
        std::rethrow_exception(brandFailure);
    // A missing answer is passed on as a null JSON value; brands is set here because its failure
    // was rethrown above.
    co_return ImmoMenu::build(ImmoEcuList::fromJson(answer.value_or(QJsonValue())), *brands);
}

} // namespace orv
