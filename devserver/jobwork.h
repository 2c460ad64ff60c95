#pragma once

#include "http.h"

#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <optional>
#include <variant>

namespace orvdev {

class ServerState;
struct Account;
struct Job;

// Every change of a job after its submission, by the customer (new originals, chat messages)
// and by the service's technician (steps of the work, messages, read receipts). Each change
// appends the event of its kind to the owner's stream (which tells the owner's hub
// connections), raises the sequence of the event's section in `unread`, raises `version` and
// `lastActivity`, and works out `label` and `actions` again from the state fields.
//
// Refusals come back as the reply to send; nothing is changed then. Single-threaded, like the
// state it works on.
class JobWork final {
public:
    static constexpr qsizetype kMaxMessageLength = 10000;
    static constexpr qsizetype kMaxKeyLength = 200;
    static constexpr qsizetype kMaxFiles = 100;

    // Who writes the service's side of the conversation.
    static constexpr auto kTechnicianId = "technician";
    static constexpr auto kTechnicianName = "Tecnico Orvanta";

    explicit JobWork(ServerState &state);

    // Customer: the ids of new `original` uploads of `caller`, not yet used by any job. Only
    // while the job is `received`, `waiting` or `working` (409 `files`); 400 `invalid_field` for
    // a body that is not a list of texts, 400 `original_required` for an empty list or an id that
    // is not such an upload.
    std::optional<Reply> addOriginals(Job &job, const Account &caller, const QJsonValue &ids);

    // Customer: a chat message `{body, internal, files, idempotencyKey}`. Answers 201 and the
    // message, or 200 and the message an earlier call with the same key posted (whatever the
    // body says now). 400 `invalid_field` for a missing key, an empty or too long text, an
    // internal note or a file that is not an unused `chat` upload of the caller; 409
    // `transition` once the job is closed or cancelled.
    Reply postMessage(Job &job, const Account &caller, const QJsonObject &body);

    // Technician: one step of the work (README.md lists them and the states they start from).
    // 400 `invalid_field` for an unknown step or bad parameters, 409 `transition` for a step the
    // job's state does not allow.
    std::optional<Reply> step(Job &job, const QString &name, const QJsonObject &params);

    // Technician: a chat message, with a generated text attachment when `attach` is set.
    // Returns the message.
    QJsonObject technicianMessage(Job &job, const QString &body, bool attach);

    // Technician: marks every message of the customer read. False (and no event) when there was
    // nothing left to mark.
    bool readCustomerMessages(Job &job);

    // Before a job is served or acted on: a sent quote past its expiry turns `expired` (event
    // `quote-expired`), and `actions` is worked out again for the present moment (the revision
    // period ends without an event).
    void refresh(Job &job);

    // Customer: `{action, quoteVersion}` with `accept-quote` or `reject-quote`. 400
    // `invalid_field` for another action or a version that is not a whole number; 409
    // `quote_version` when the version is not the latest or the latest expired; 409 `transition`
    // when the latest quote waits for no answer.
    std::optional<Reply> answerQuote(Job &job, const QJsonObject &body);

    // Customer: a case `{kind, reason, vehicle, operations}`. 400 `invalid_field` for an unknown
    // kind or a reason that is empty or over 2,000 characters; 409 `case_pending` while a case of
    // the kind is pending; 409 `case` when the kind is not allowed now (the revision period
    // included); for `modify` 400 `modification` without a vehicle record and a list of
    // functions, `category` for a category the server does not list, `operations` for functions
    // it does not sell, `ecu_unavailable` and `price_unavailable` from the price list.
    std::optional<Reply> openCase(Job &job, const Account &caller, const QJsonObject &body);

    // Technician: accepts or declines a pending case with a reply. An accepted cancellation
    // cancels the job, an accepted change applies the vehicle and functions (and the new price of
    // a catalogue-priced job), an accepted revision puts the work back in hand. 404 `not_found`
    // for an unknown case, 409 `transition` for one already decided.
    std::optional<Reply> decideCase(Job &job, const QString &caseId, bool accept,
                                    const QString &reply);

    // Technician: the latest sent quote expires now.
    std::optional<Reply> expireQuote(Job &job);

    // Customer: an offer for exactly what the blocked delivery misses, stored with its expiry.
    // 409 `transition` when the delivery is not blocked (or nothing is missing any more).
    Reply shortfallOffer(Job &job);

    // For tests until a wallet pays: credits exactly the missing amount (`manual-topup`) and
    // settles the delivery (`payment-settled`). 409 `transition` unless blocked.
    std::optional<Reply> settlePayment(Job &job);

    // Makes the blocked deliveries of the account available, oldest job first, as long as the
    // wallet covers each price (the price is debited). For whoever credits a wallet.
    void settleBlockedDeliveries(qint64 accountId);

    // Appends the event, raises the section's sequence, version and activity, and works out the
    // label and actions again. `timeline` adds the automatic entry whose body is the event kind.
    // Returns the event's sequence.
    qint64 record(Job &job, const QString &kind, bool timeline, bool raiseSection = true);

private:
    // The customer saw their own change: the section counts as read for them.
    void markOwnChange(const Job &job, const QString &kind, qint64 sequence);

    std::optional<Reply> deliver(Job &job, const QJsonObject &params);
    std::optional<Reply> sendQuote(Job &job, const QJsonObject &params);
    // Debits the price and makes the delivery files downloadable, when the wallet covers it.
    bool settle(Job &job);

    ServerState &m_state;
};

} // namespace orvdev
