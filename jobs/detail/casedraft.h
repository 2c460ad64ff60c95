#pragma once

#include "jobs/records/jobrecord.h"
#include "requests/catalog/catalogrecords.h"
#include "requests/vehicles/vehiclecascade.h"

#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

namespace orv {

class ApiClient;
class FeedbackProvider;
class I18nProvider;
class ImmoSelection;
class JobDetailBackend;
class QueryCache;
class QueryHandle;

// What the customer writes into a cancel, modify or revision request, without widgets: the
// reason; for `modify` the functions ticked and the new vehicle picked; the rules of the send
// button; the request's body; and the send itself. Lives as long as its dialog: closing the
// dialog discards it.
//
// The vehicle (modify): with the "new vehicle" switch off, the job's own. With it on, the picker
// (the immobilizer menu for a catalogue-priced job whose vehicle has no model, else the vehicle
// file, heavy types for a quote-priced job and light ones otherwise, with manual entry for a
// quote-priced job) starts empty on the job category's type; once the selection is complete the
// vehicle is the job's with category, brand, model, engine and ECU replaced; until then it is the
// job's unchanged. Turning the switch off brings the job's vehicle back.
//
// The functions (modify): the job catalogue, read again for every new brand and ECU of the
// vehicle (a quote-priced job always reads the catalogue without them). The ticks start as the
// job's requested functions; only ticked ids that the catalogue offers (active) are sent, in the
// order they were ticked. While the catalogue loads, or when none of the ticks is offered, the
// request cannot be sent: a failed read offers nothing. Nor while the switch is on and the pick
// is unfinished: that would send the old vehicle as if it were the change asked for.
//
// Sending: confirmation, then POST /jobs/{id}/cases. A refusal stays inside the dialog
// (`error`) with everything typed kept. On success a notice, then the job is read again and the
// dialog is told to close (`sent`): the request went through, so a failed read afterwards is no
// failure of the send. UI thread only; the cache, the API client and i18n outlive it.
class CaseDraft final : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype kMaxReason = 2000;
    static constexpr qsizetype kMaxManualText = 200;

    enum class PickerStyle { Immo, Cascade };

    CaseDraft(QueryCache &cache, ApiClient &api, std::shared_ptr<JobDetailBackend> backend,
              jobs::Job job, QString kind, QStringList serverCategories, QObject *parent = nullptr);
    ~CaseDraft() override;

    [[nodiscard]] const QString &kind() const { return m_kind; }
    [[nodiscard]] bool isModify() const { return m_kind == u"modify"; }
    [[nodiscard]] const jobs::Job &job() const { return m_job; }
    [[nodiscard]] bool quotePriced() const { return m_job.quoteNeedsAcceptance == true; }

    // Cut to kMaxReason characters.
    void setReason(const QString &reason);
    [[nodiscard]] const QString &reason() const { return m_reason; }

    // The "new vehicle" switch. On, it reads the picker's data (vehicle file or immobilizer menu).
    void setNewVehicle(bool on);
    [[nodiscard]] bool newVehicle() const { return m_newVehicle; }
    [[nodiscard]] PickerStyle pickerStyle() const { return m_style; }
    // The pickers: the cascade over the vehicle file, or the immobilizer selection. Their
    // selections feed the vehicle on every change.
    [[nodiscard]] VehicleCascade &cascade() const { return *m_cascade; }
    [[nodiscard]] ImmoSelection &immo() const { return *m_immo; }
    // The picker's data reads, created when the switch first turns on; null before.
    [[nodiscard]] QueryHandle *vehiclesQuery() const { return m_vehicles.get(); }
    [[nodiscard]] QueryHandle *immoQuery() const { return m_immoMenu.get(); }
    [[nodiscard]] const VehicleSelection &pickerSelection() const;
    [[nodiscard]] bool selectionComplete() const;
    // The vehicle the request carries.
    [[nodiscard]] const jobs::JobVehicle &vehicle() const { return m_vehicle; }

    // The job catalogue (modify only).
    [[nodiscard]] QueryHandle *catalogQuery() const { return m_catalog.get(); }
    [[nodiscard]] QString catalogQueryText() const { return m_catalogQuery; }
    [[nodiscard]] bool catalogLoading() const;
    [[nodiscard]] bool catalogFetching() const;
    [[nodiscard]] QList<Operation> offered() const;
    [[nodiscard]] QHash<OperationId, WorkMode> modes() const;
    [[nodiscard]] WalletKind catalogWalletKind() const;

    void setTicked(const OperationId &id, bool ticked);
    [[nodiscard]] bool isTicked(const OperationId &id) const { return m_ticked.contains(id); }
    [[nodiscard]] const QList<OperationId> &ticked() const { return m_ticked; }

    [[nodiscard]] bool canSend() const;
    [[nodiscard]] QJsonObject body() const;

    // Confirmation, then the request; ignored while one runs or when it cannot be sent.
    void send(FeedbackProvider &feedback, I18nProvider &i18n);
    [[nodiscard]] bool isBusy() const { return m_busy; }
    [[nodiscard]] const QString &error() const { return m_error; }

Q_SIGNALS:
    void changed();
    // The request went through: the dialog closes.
    void sent();

private:
    void followPicker();
    void followVehicles();
    void followImmoMenu();
    void updateVehicle();
    void readCatalog();

    QueryCache &m_cache;
    ApiClient &m_api;
    std::shared_ptr<JobDetailBackend> m_backend;
    jobs::Job m_job;
    QString m_kind;
    QStringList m_categories;
    QString m_reason;
    bool m_newVehicle = false;
    PickerStyle m_style = PickerStyle::Cascade;
    std::unique_ptr<VehicleCascade> m_cascade;
    std::unique_ptr<ImmoSelection> m_immo;
    std::unique_ptr<QueryHandle> m_vehicles;
    std::unique_ptr<QueryHandle> m_immoMenu;
    jobs::JobVehicle m_vehicle;
    std::unique_ptr<QueryHandle> m_catalog;
    QString m_catalogQuery;
    QList<OperationId> m_ticked;
    bool m_busy = false;
    bool m_confirming = false;
    QString m_error;
};

} // namespace orv
