/*
 * Turns brand, group and function names into comparable keys and display labels, working on the
 * argument alone. Names spelled differently meet because normalisedKey() strips them to a small
 * character set, and matchKeys() applies it to a name and its parts. The group test expects such a
 * key, while the two label functions work on the text as written.
 */
#include "requests/vehicles/namekeys.h"

#include <array>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

bool isAscii(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// Lower case is not accepted, so callers raise the text first.
bool isKeyCharacter(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'+';
}

// Most names are plain ASCII, where decomposition changes nothing; the keys of a whole
// immobilizer list are built at once, so the common case skips the Unicode tables.
QString asciiKey(QStringView text)
{
    QString key;
    key.reserve(text.size());
    for (const QChar c : text) {
        char16_t u = c.unicode();
        if (u >= u'a' && u <= u'z')
            u = char16_t(u - (u'a' - u'A'));
        if (isKeyCharacter(u))
            key.append(QChar(u));
    }
    return key;
}

bool followsWordBreak(QChar previous)
{
    return previous.isSpace() || previous == u'-' || previous == u'/' || previous == u'(';
}

} // namespace

QString normalisedKey(const QString &text)
{
    // An empty name also goes this way and gives an empty key.
    if (isAscii(text))
        return asciiKey(text);
    // Decomposition must come before the filter: it splits "Š" into S and a combining mark, and
    // only the mark is dropped. Without it "Škoda" would become "KODA".
    const QString upper = text.normalized(QString::NormalizationForm_KD).toUpper();
    QString key;
    key.reserve(upper.size());
    for (const QChar c : upper) {
        if (isKeyCharacter(c.unicode()))
            key.append(c);
    }
    return key;
}

QStringList matchKeys(const QString &brandName)
{
    QStringList keys;
    const auto add = [&keys](const QString &key) {
        if (!key.isEmpty())
            keys.append(key);
    };
    // Repeated keys are kept: "Seat/" gives SEAT for the whole name and SEAT again for its first
    // part.
    add(normalisedKey(brandName));
    if (brandName.contains(u'/')) {
        for (const QString &part : brandName.split(u'/'))
            add(normalisedKey(part));
    }
    return keys;
}

bool isBikeGroup(QStringView groupKey)
{
    static constexpr std::array<const char16_t *, 10> kBikeGroups{
        u"APRILIA", u"BMWMOTORRAD", u"CANAM",   u"DUCATI",  u"GILERA",
        u"KTM",     u"MVAGUSTA",    u"PIAGGIO", u"POLARIS", u"YAMAHA"};
    // The whole key must be equal: "CANAM" is found, "CAN-AM" is not.
    for (const char16_t *group : kBikeGroups) {
        if (groupKey == QStringView(group))
            return true;
    }
    return false;
}

QString titleCase(const QString &text)
{
    QString result = text.toLower();
    // Walk code points, so that a letter outside the basic plane is raised as one character.
    QChar previous = u' ';
    for (qsizetype i = 0; i < result.size(); ++i) {
        const QChar c = result.at(i);
        if (c.isHighSurrogate() && i + 1 < result.size() && result.at(i + 1).isLowSurrogate()) {
            const char32_t codePoint = QChar::surrogateToUcs4(c, result.at(i + 1));
            if (followsWordBreak(previous) && QChar::isLetter(codePoint)) {
                const char32_t upper = QChar::toUpper(codePoint);
                // Written back only if the capital also takes two units, so the text keeps its
                // length and i stays right.
                if (QChar::requiresSurrogates(upper)) {
                    result[i] = QChar(QChar::highSurrogate(upper));
                    result[i + 1] = QChar(QChar::lowSurrogate(upper));
                }
            }
            // A low surrogate is no word break, so the next letter stays in lower case.
            previous = result.at(i + 1);
            ++i;
            continue;
        }
        // QChar::toUpper() gives one character for one, so the length does not change here either.
        if (followsWordBreak(previous) && c.isLetter())
            result[i] = c.toUpper();
        previous = c;
    }
    return result;
}

QString functionLabel(const QString &functionName)
{
    qsizetype start = 0;
    if (functionName.startsWith("immo"_L1, Qt::CaseInsensitive)) {
        // The length of "immo"; the loop then passes the separators behind it.
        start = 4;
        while (start < functionName.size()) {
            const QChar c = functionName.at(start);
            if (c != u' ' && c != u'-' && c != u'_')
                break;
            ++start;
        }
    }
    const QStringView rest = QStringView(functionName).mid(start).trimmed();
    // With nothing left the name is used untrimmed, separators included: "Immo-" gives "IMMO-".
    return rest.isEmpty() ? functionName.toUpper() : rest.toString().toUpper();
}

} // namespace orv
