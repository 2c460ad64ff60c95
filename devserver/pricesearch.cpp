/*
 * Finds the cheapest set of pieces that covers each wanted bit exactly once. Search solves each
 * set of open bits once and remembers the result; cheapestCover() then replays the stored choices
 * to list the pieces.
 */
#include "pricesearch.h"

#include <QtCore/QHash>

namespace orvdev {

namespace {

struct Best {
    bool possible = false;
    qint64 units = 0;
    qsizetype count = 0;  // pieces in the cover
    qsizetype piece = -1; // the piece covering the lowest open operation
};

class Search final {
public:
    explicit Search(const QList<CoverPiece> &pieces)
        : m_pieces(pieces)
    {
    }

    Best solve(quint64 open)
    {
        if (open == 0)
            return {true, 0, 0, -1};
        if (const auto it = m_memo.constFind(open); it != m_memo.cend())
            return *it;
        // Isolates the lowest set bit: 0110 gives 0010. Some piece must cover it, so trying only
        // those pieces misses no cover and avoids trying the same set in different orders.
        const quint64 lowest = open & (~open + 1);
        Best best;
        for (qsizetype i = 0; i < m_pieces.size(); ++i) {
            const CoverPiece &piece = m_pieces[i];
            // Skips pieces that miss that bit or cover one no longer open.
            if (!(piece.covers & lowest) || (piece.covers & ~open))
                continue;
            const Best rest = solve(open & ~piece.covers);
            if (!rest.possible)
                continue;
            const qint64 units = rest.units + piece.units;
            const qsizetype count = rest.count + 1;
            // At equal price fewer pieces win; a full tie keeps the earlier piece.
            if (!best.possible || units < best.units || (units == best.units && count < best.count))
                best = {true, units, count, i};
        }
        m_memo.insert(open, best);
        return best;
    }

private:
    const QList<CoverPiece> &m_pieces;
    QHash<quint64, Best> m_memo;
};

} // namespace

std::optional<Cover> cheapestCover(const QList<CoverPiece> &pieces, quint64 wanted)
{
    Search search(pieces);
    const Best best = search.solve(wanted);
    if (!best.possible)
        return std::nullopt;
    Cover cover{best.units, {}};
    // Ends because each chosen piece clears at least the lowest open bit.
    for (quint64 open = wanted; open != 0;) {
        const Best step = search.solve(open);
        cover.pieces.append(step.piece);
        open &= ~pieces[step.piece].covers;
    }
    return cover;
}

} // namespace orvdev
