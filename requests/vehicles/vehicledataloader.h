#pragma once

#include "requests/vehicles/immomenu.h"
#include "requests/vehicles/vehiclefile.h"

#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>

// Loading of the two shipped data files and of the immobilizer menu. The loaders are what the
// query cache runs for the keys [vehicles, full] and [immo, menu]; they keep no state of their
// own besides the data files.
//
// A data file is read from the program's resources by its path and parsed on the first request.
// A successful read is kept for the life of the process and shared by every later request; a
// failed read is not kept, so the next request reads again. Resource reads are synchronous, so a
// request made while another is reading cannot happen. UI thread only.
namespace orv {

class ApiClient;

// A shipped data file could not be read (no such resource) or is not in its format. Screens
// show their "Unable to load the vehicle database." notice for it.
class DataFileError final : public std::exception {
public:
    explicit DataFileError(QString path);

    [[nodiscard]] const QString &path() const { return m_path; }
    [[nodiscard]] const char *what() const noexcept override { return "DataFileError"; }

private:
    QString m_path;
};

// The parsed vehicle file (default: the shipped one). Throws DataFileError.
[[nodiscard]] std::shared_ptr<const VehicleFile> vehicleFile(const QString &path = {});
// The brands of the immobilizer brand file (default: the shipped one). Throws DataFileError.
[[nodiscard]] std::shared_ptr<const QList<ImmoBrandEntry>> immoBrandFile(const QString &path = {});

// vehicleFile() as a task, for the query cache.
[[nodiscard]] QCoro::Task<std::shared_ptr<const VehicleFile>> loadVehicleFile(QString path = {});

// Requests GET /immo/ecus and reads the brand file meanwhile; builds the menu when both are
// there. Fails with the request's ApiError (or CancelledError, DecodeError) when the request
// fails, even if the brand file was read, and with DataFileError when only the brand file
// failed.
[[nodiscard]] QCoro::Task<ImmoMenu> loadImmoMenu(ApiClient &api, QString brandFilePath = {});

} // namespace orv
