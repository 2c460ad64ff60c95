#pragma once

#include "core/api/apierror.h"

#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <limits>
#include <optional>

namespace orv {

// A query key: a short list of words whose first word names the data ({"job", "42"},
// {"client-config", serverBase}). A key begins with a prefix when its first words equal the
// prefix's words; the empty prefix matches every key.
using QueryKey = QStringList;

// Reads the data of one key. Failures are exceptions (ApiError, CancelledError, DecodeError or
// anything else). The cache keeps a copy of the function alive until the read it started has
// ended, so a coroutine lambda may keep its state in its captures; it may call the function again
// as long as the entry exists (refetch() of the key), so capture values and services that live
// for the whole run, not a screen's `this`.
using QueryFunction = std::function<QCoro::Task<QVariant>()>;

[[nodiscard]] bool keyStartsWith(const QueryKey &key, const QueryKey &prefix);

// The standard rule of which failed reads are tried again: everything except an ApiError with a
// status from 400 to 499 (the server refused the request itself; asking again changes nothing)
// and a cancellation.
[[nodiscard]] bool isRetryableFailure(const std::exception_ptr &failure);

// Whether the failure is a CancelledError.
[[nodiscard]] bool isCancellation(const std::exception_ptr &failure);

// The failure as an ApiError, when it is one (a screen branching on its code or status).
[[nodiscard]] std::optional<ApiError> apiErrorOf(const std::exception_ptr &failure);

// When a failed read is tried again. Reads only: writes never go through the cache, they call
// the API client once and then update the cache with setData() or invalidate().
struct RetryPolicy {
    // The wait before each further attempt; its length is the most retries.
    QList<qint64> delaysMs{1000, 2000};
    // Whether a failure may be tried again; when empty, isRetryableFailure().
    std::function<bool(const std::exception_ptr &)> retryable;

    // A cancelled read is never tried again, whatever `retryable` says: someone stopped it.
    [[nodiscard]] bool allows(const std::exception_ptr &failure) const
    {
        if (isCancellation(failure))
            return false;
        return retryable ? retryable(failure) : isRetryableFailure(failure);
    }

    // No retry at all.
    [[nodiscard]] static RetryPolicy none() { return {{}, {}}; }
    // Retries after the given waits, whatever the failure (short of a cancellation).
    [[nodiscard]] static RetryPolicy always(QList<qint64> delaysMs)
    {
        return {std::move(delaysMs), [](const std::exception_ptr &) { return true; }};
    }
};

// The rules of one key as one user of it states them. Designated initialisers read well:
// QueryOptions{.staleTimeMs = 300'000}.
struct QueryOptions {
    static constexpr qint64 kNever = std::numeric_limits<qint64>::max();

    // How long an answer counts as fresh; kNever: until invalidated. A fresh answer is not read
    // again when a handle starts observing it or when fetch() asks for it.
    qint64 staleTimeMs = 10'000;
    RetryPolicy retry{};
    // A disabled handle shows what the cache holds but never starts a read by itself.
    bool enabled = true;
    // Read again every so often while an enabled handle observes the key; 0: never.
    qint64 refetchIntervalMs = 0;
    // When a handle switches to a key without an answer, it keeps showing the previous key's
    // answer (as a placeholder) until the new key's first read ends.
    bool keepPreviousData = false;
    // How long an entry nobody observes stays in memory; kNever: for the whole run.
    qint64 keepUnusedMs = 5 * 60'000;
};

} // namespace orv
