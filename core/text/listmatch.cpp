/*
 * Folds options and typed search alike, then finds rows by substring tests. The matcher folds its
 * options once; each search folds only the typed words and scans the stored texts in order. Row
 * numbers are positions in the list the matcher was built from.
 */
#include "core/text/listmatch.h"

#include "core/text/searchfold.h"

#include <algorithm>

namespace orv {

QList<ListOption> plainOptions(const QStringList &values)
{
    QList<ListOption> options;
    options.reserve(values.size());
    for (const QString &value : values)
        options.append(ListOption{value, {}, {}});
    return options;
}

QStringList searchWords(const QString &search)
{
    QStringList words;
    const QString folded = searchFold(search);
    qsizetype start = -1;
    // Runs one step past the end, which counts as a blank, so the last word is added too.
    for (qsizetype i = 0; i <= folded.size(); ++i) {
        const bool space = i == folded.size() || folded.at(i).isSpace();
        if (space && start >= 0) {
            words.append(folded.mid(start, i - start));
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    return words;
}

ListMatcher::ListMatcher(const QList<ListOption> &options)
{
    m_folded.reserve(options.size());
    for (const ListOption &option : options) {
        const QString &shown = option.shownText();
        // The blank keeps a word from matching across the end of the shown text and the start of
        // the hint.
        m_folded.append(searchFold(option.hint.isEmpty() ? shown : shown + u' ' + option.hint));
    }
}

ListMatches ListMatcher::match(const QString &search, qsizetype limit) const
{
    ListMatches matches;
    const QStringList words = searchWords(search);
    if (words.isEmpty()) {
        matches.count = m_folded.size();
        const qsizetype shown = std::min(limit, matches.count);
        matches.rows.reserve(shown);
        for (qsizetype i = 0; i < shown; ++i)
            matches.rows.append(i);
        return matches;
    }
    for (qsizetype i = 0; i < m_folded.size(); ++i) {
        const QString &text = m_folded.at(i);
        bool all = true;
        for (const QString &word : words) {
            if (!text.contains(word)) {
                all = false;
                break;
            }
        }
        if (!all)
            continue;
        if (matches.count < limit)
            matches.rows.append(i);
        // Counted past the limit too: with limit 2 and 5 matches, rows holds 2 indexes and count
        // is 5.
        ++matches.count;
    }
    return matches;
}

} // namespace orv
