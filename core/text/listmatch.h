#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace orv {

// One choice of a searchable list field: the value it stands for, an optional display label
// (the value is shown when it is empty) and an optional hint shown at the row's right.
struct ListOption {
    QString value;
    QString label;
    QString hint;

    [[nodiscard]] const QString &shownText() const { return label.isEmpty() ? value : label; }

    friend bool operator==(const ListOption &, const ListOption &) = default;
};

// Plain text options: each text is its own value.
[[nodiscard]] QList<ListOption> plainOptions(const QStringList &values);

// The rows a search shows: the indexes of the first matching options (at most the limit), in
// option order, and how many options match in all.
struct ListMatches {
    QList<qsizetype> rows;
    qsizetype count = 0;
};

// The search of a searchable list field. An option matches when its folded text (shown text, a
// blank, its hint) contains every word of the folded search, in any order; the search is split
// at white space and an empty search matches every option. Folding is searchFold().
//
// The options are folded once, when the matcher is made; make a new matcher when the options
// change. An immutable value, cheap to search on every keystroke.
class ListMatcher final {
public:
    static constexpr qsizetype kRowLimit = 600;

    ListMatcher() = default;
    explicit ListMatcher(const QList<ListOption> &options);

    [[nodiscard]] qsizetype size() const { return m_folded.size(); }
    [[nodiscard]] ListMatches match(const QString &search, qsizetype limit = kRowLimit) const;

private:
    QStringList m_folded;
};

// The folded words of a search text.
[[nodiscard]] QStringList searchWords(const QString &search);

} // namespace orv
