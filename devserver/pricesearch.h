#pragma once

#include <QtCore/QList>

#include <optional>

namespace orvdev {

// The cheapest way to cover a set of operations exactly with billable pieces (single operations
// and packs). The operations are numbered 0 to 63 and sets are bit masks, so a request is
// bounded by the caller to at most 64 operations.
struct CoverPiece {
    quint64 covers = 0; // the operations the piece bills
    qint64 units = 0;
};

struct Cover {
    qint64 units = 0;
    QList<qsizetype> pieces; // indexes into the given pieces, by their lowest operation
};

// Every operation of `wanted` covered by exactly one piece and no piece covering anything
// outside `wanted`; among the cheapest covers the one with the fewest pieces, and among those
// the first found in the order of `pieces`. Nothing when no cover exists.
//
// Always covering the lowest operation still open keeps the search from visiting the same
// partial cover in different orders; results per open set are memoised, so the work is bounded
// by the open sets reachable through the pieces rather than by every subset.
[[nodiscard]] std::optional<Cover> cheapestCover(const QList<CoverPiece> &pieces, quint64 wanted);

} // namespace orvdev
