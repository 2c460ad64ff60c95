#pragma once

#include "core/i18n/errorinfo.h"
#include "core/query/queryoptions.h"
#include "core/session/clientconfig.h"
#include "core/session/me.h"
#include "requests/catalog/offer.h"
#include "requests/wizard/fileentries.h"
#include "requests/wizard/wizardbackend.h"
#include "requests/wizard/wizarddraft.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <memory>
#include <optional>
#include <utility>

namespace orv {

class DraftStore;
class FeedbackProvider;
class I18nProvider;
class Navigation;
class QueryCache;
class QueryHandle;

// What the engine works with. The backend is shared because the cache may call the price read
// again after the screen is gone.
struct WizardServices {
    QueryCache &cache;
    DraftStore &drafts;
    I18nProvider &i18n;
    FeedbackProvider &feedback;
    Navigation &navigation;
    std::shared_ptr<WizardBackend> backend;
};

enum class WizardPhase : quint8 { Idle, Uploading, Creating };

// The vehicle as a request sends it: fourteen text fields in a fixed order.
struct VehicleRecord {
    QList<std::pair<QString, QString>> fields;

    [[nodiscard]] QString value(const QString &name) const;
    [[nodiscard]] QJsonObject toJson() const;
};

// The state of one request being prepared in one flow (immobilizer, tuning or heavy vehicles):
// the draft, the original files, the offer and price, what is still missing, and the submission
// that uploads the files and creates the job. Headless; the wizard page draws it.
//
// The draft is read when the user is first known (setSession) and written to the store at every
// change. `changed` fires after anything the getters return may have changed. UI thread only.
class WizardEngine final : public QObject {
    Q_OBJECT
public:
    WizardEngine(WizardServices services, DraftFlow flow, QObject *parent = nullptr);
    ~WizardEngine() override;

    [[nodiscard]] DraftFlow flow() const { return m_flow; }

    // The signed-in user and the server's settings; a new user opens that user's draft.
    void setSession(const Me &me, const ClientConfig &config);
    [[nodiscard]] const std::optional<Me> &me() const { return m_me; }
    [[nodiscard]] const ClientConfig &config() const { return m_config; }

    // The draft -------------------------------------------------------------------------------
    [[nodiscard]] const WizardDraft &draft() const { return m_draft; }
    // Merges the given members (as the stored draft spells them) into the draft and saves it.
    void update(const QJsonObject &fields);
    void setVehicle(const VehicleSelection &vehicle);
    // Merges the given members into the details and saves the draft.
    void setDetails(const QJsonObject &fields);
    // A new draft that keeps only the type; the file list and the problem are emptied. The new
    // draft is stored with its first change.
    void reset();
    // Lays `fields` over the stored draft of `flow` (or a new one) and stores it: how another
    // screen opens a flow with choices made.
    static void seed(DraftStore &drafts, DraftFlow flow, const QString &userId,
                     const QJsonObject &fields);

    // The original files ----------------------------------------------------------------------
    [[nodiscard]] const QList<FileEntry> &files() const { return m_files; }
    // Appends the files that pass the upload rule (skipping ones already listed); the others are
    // returned for the screen to report. Ignored while a submission runs.
    QList<RejectedFile> addFiles(const QList<LocalFile> &chosen);
    void removeFile(const QString &key);

    // Offer and price -------------------------------------------------------------------------
    [[nodiscard]] const Offer &offer() const { return m_offer; }
    [[nodiscard]] const QList<Operation> &available() const { return m_offer.available; }
    // The selected operations (ticked and offered), sorted.
    [[nodiscard]] const QList<OperationId> &operations() const { return m_offer.selected; }
    [[nodiscard]] bool operationsLoading() const { return m_offer.loading; }
    void toggleOperation(const OperationId &id);
    [[nodiscard]] QString ecuFilter() const { return m_ecuFilter; }
    // The general catalogue, when loaded.
    [[nodiscard]] const std::optional<Catalog> &catalog() const { return m_general; }
    [[nodiscard]] bool catalogLoading() const;
    [[nodiscard]] std::optional<QString> category() const { return m_category; }
    [[nodiscard]] bool immediate() const { return m_immediate; }
    // The price shown: the price read's answer (the previous one while a new selection is
    // priced) when something is selected and pricing is immediate.
    [[nodiscard]] std::optional<PriceQuote> shownQuote() const;
    [[nodiscard]] bool priceFetching() const;
    // The wallet kind of the amounts of the summary and of the function prices.
    [[nodiscard]] WalletKind summaryKind() const;
    [[nodiscard]] WalletKind operationKind() const;
    // The shown total is more than the balance and the overdraft allow (same wallet kind only).
    [[nodiscard]] bool lowBalance() const;

    // Completeness ----------------------------------------------------------------------------
    [[nodiscard]] VehicleRecord vehicle() const;
    [[nodiscard]] const QStringList &required() const { return m_offer.required; }
    // Fields the server requires that this flow cannot ask for.
    [[nodiscard]] QStringList unreachable() const;
    [[nodiscard]] bool vehicleComplete() const;
    // Catalogue keys of what is still missing, in order.
    [[nodiscard]] QStringList missing() const;

    // Submission ------------------------------------------------------------------------------
    [[nodiscard]] WizardPhase phase() const { return m_phase; }
    [[nodiscard]] int uploadIndex() const { return m_uploadIndex; }
    // From 0 to 1: the files uploaded so far (and the current one's progress); 1 while creating.
    [[nodiscard]] double submitProgress() const;
    [[nodiscard]] bool canSubmit() const;
    // The problem shown in the summary, in the current language; empty when none.
    [[nodiscard]] QString problem() const;
    void setProblem(const std::optional<QString> &text);
    // Uploads what is not uploaded yet, takes a fresh price, creates the job; on success goes to
    // the new job. Does nothing while incomplete or while a submission runs.
    QCoro::Task<void> submit();
    // Stops the upload in progress (only uploads listen).
    void cancel();

    // The id of the last job created (for tests and the screen).
    [[nodiscard]] const QString &createdJobId() const { return m_createdJobId; }

Q_SIGNALS:
    void changed();

private:
    // What one submission works with, taken when it starts.
    struct Submission {
        QList<OperationId> operations;
        QJsonObject vehicle;
        QString filter;
        bool immediate = true;
        std::optional<PriceQuote> shown;
        QueryKey priceKey;
        QString idempotencyKey;
        WalletKind userKind = WalletKind::Credits;
        QStringList entryKeys;
        QPointer<AbortSignal> abort;
    };

    QCoro::Task<void> runSubmission(Submission submission);
    [[nodiscard]] FileEntry *entry(const QString &key);
    void loadDraft();
    void save();
    void derive();
    void derivePass();
    void updateQueries();
    void readCatalogs();
    [[nodiscard]] QueryKey priceKey() const;
    void clearProblem();
    void setProblemKey(const QString &key);
    void setProblemError(const ErrorInfo &error);

    WizardServices m_services;
    DraftFlow m_flow;
    std::optional<Me> m_me;
    ClientConfig m_config;
    WizardDraft m_draft;
    bool m_loaded = false;
    bool m_deriving = false;
    bool m_deriveAgain = false;
    QList<FileEntry> m_files;

    std::unique_ptr<QueryHandle> m_generalQuery;
    std::unique_ptr<QueryHandle> m_ecuQuery;
    std::unique_ptr<QueryHandle> m_quoteQuery;
    std::unique_ptr<QueryHandle> m_priceQuery;
    std::optional<Catalog> m_general;
    std::optional<Catalog> m_ecu;
    std::optional<Catalog> m_quote;
    QString m_ecuFilter;
    std::optional<QString> m_category;
    bool m_immediate = true;
    Offer m_offer;

    WizardPhase m_phase = WizardPhase::Idle;
    int m_uploadIndex = 0;
    QPointer<AbortSignal> m_abort;
    // The problem: a catalogue key, a failure, or a text given by the screen.
    QString m_problemKey;
    std::optional<ErrorInfo> m_problemError;
    QString m_problemText;
    QString m_createdJobId;
};

} // namespace orv
