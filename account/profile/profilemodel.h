#pragma once

#include "core/session/me.h"

#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QObject>
#include <QtCore/QString>

#ifndef Q_MOC_RUN
#include <qcoro/qcorotask.h>
#endif

#include <memory>

namespace orv {

struct ScreenContext;
class QueryHandle;

namespace account {

// One signed-in session of the account, as GET /auth/sessions lists it.
struct SessionRecord {
    QString id;
    QString createdAt;
    QString expiresAt;

    // The records of the answer; entries that are not objects or carry no id are skipped.
    [[nodiscard]] static QList<SessionRecord> listFromJson(const QJsonValue &answer);
    friend bool operator==(const SessionRecord &, const SessionRecord &) = default;
};

// An editable field of the billing form (the customer type aside).
struct BillingField {
    QString name;
    QString labelKey;
    int limit = 300;
    // Shown in capitals as typed (codes and abbreviations).
    bool upperCase = false;
    // Spans both columns of the form on wide windows.
    bool fullRow = false;
    // Shown only while the country is Italy; kept and sent while hidden.
    bool italyOnly = false;
};

// The profile screen without its widgets: the billing draft with its entry rules and its save,
// the wallet's kind and tier, the account's sessions with their revocation, and the start of a
// password change.
//
// The draft is a copy of Me's billing details taken when the model is made; later changes of Me
// (the refetch after a save included) do not replace it. UI thread only; the context outlives it.
class ProfileModel final : public QObject {
    Q_OBJECT

public:
    static constexpr QStringView kCompany = u"Azienda";
    static constexpr QStringView kIndividual = u"Privato";

    explicit ProfileModel(ScreenContext &context, QObject *parent = nullptr);
    ~ProfileModel() override;

    // The fields of the form in their order, the customer type excepted.
    [[nodiscard]] static const QList<BillingField> &fields();

    [[nodiscard]] const Billing &draft() const { return m_draft; }
    [[nodiscard]] QString value(const QString &field) const;
    // Stores `text` cut to the field's limit and, for capital fields, upper-cased; returns what
    // was stored (what the field shows).
    QString setValue(const QString &field, const QString &text);
    // "Azienda" or "Privato"; any other stored type reads as "Privato".
    [[nodiscard]] QString customerType() const { return m_draft.type; }
    void setCustomerType(const QString &type);
    // Whether the Italian-only fields show: the country, in capitals, is exactly "IT".
    [[nodiscard]] bool italyShown() const;

    [[nodiscard]] bool isSaving() const { return m_saving; }
    // The text of the last failed save; empty after a successful one or while saving.
    [[nodiscard]] const QString &errorText() const { return m_error; }
    // The record a save sends: every field trimmed (hidden ones too), the country in capitals.
    [[nodiscard]] QJsonObject billingToSend() const;
    // PUT /me with the billing details and the interface language, then Me again and a toast;
    // a failure shows in errorText(). Never throws.
    [[nodiscard]] QCoro::Task<void> save();

    [[nodiscard]] QString email() const;
    [[nodiscard]] WalletKind walletKind() const;
    // The price tier as shown in the interface language.
    [[nodiscard]] QString tierText() const;

    // The sessions in the server's order; none while loading or after a failed read.
    [[nodiscard]] QList<SessionRecord> sessions() const;
    [[nodiscard]] bool sessionsLoading() const;
    // After a confirmation (danger style): DELETE the session, a toast, the list again; a
    // failure raises an error toast. Never throws.
    [[nodiscard]] QCoro::Task<void> revoke(QString sessionId);
    // After a confirmation: a recovery code by e-mail (its failure ignored), sign-out, then the
    // reset screen with its notice. The screen is gone by the time it ends. Never throws.
    [[nodiscard]] QCoro::Task<void> changePassword();

Q_SIGNALS:
    void changed();

private:
    ScreenContext &m_context;
    Billing m_draft;
    bool m_saving = false;
    QString m_error;
    std::unique_ptr<QueryHandle> m_sessions;
};

} // namespace account
} // namespace orv

Q_DECLARE_METATYPE(QList<orv::account::SessionRecord>)
