/*
 * Reads JSON text front to back in one pass, without building a tree. Each reader skips white
 * space, checks what stands at the position and moves past it; the shared failure flag makes
 * next() answer false, so loops end without their own checks. Strings are scanned first and
 * decoded only when their text is wanted. Skipping a value goes through the same scopes and string
 * scan, so dropped parts are held to the same syntax.
 */
#include "requests/vehicles/jsoncursor.h"

#include "core/text/hexdigit.h"

#include <QtCore/QStringDecoder>

#include <bit>
#include <cstring>

namespace orv {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Texts are most of a document's bytes: their plain stretches are crossed eight bytes at a time.
constexpr quint64 kOnes = 0x0101010101010101ULL;
constexpr quint64 kHighs = 0x8080808080808080ULL;

// Needs eight readable bytes at `at`, which both callers check first. memcpy allows any alignment.
quint64 word(const char *at)
{
    quint64 value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// Non-zero when a byte of `value` is zero (exact as a yes or no).
quint64 anyZero(quint64 value)
{
    // A zero byte borrows and becomes 0xFF, which sets its top bit; ~value drops bytes whose top
    // bit was already set. The borrow can also mark a 0x01 byte just above a zero one, so only the
    // lowest mark is exact.
    return (value - kOnes) & ~value & kHighs;
}

bool isAscii(QByteArrayView bytes)
{
    qsizetype i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        // Only the presence of a top bit counts, so byte order does not matter here.
        if (word(bytes.data() + i) & kHighs)
            return false;
    }
    for (; i < bytes.size(); ++i) {
        // Where char is signed, bytes from 0x80 up are negative and would pass as ASCII without
        // the cast.
        if (static_cast<unsigned char>(bytes[i]) >= 0x80)
            return false;
    }
    return true;
}

bool isPlain(char c)
{
    // Without the cast, the bytes of multi-byte UTF-8 characters would count as control characters
    // where char is signed.
    return c != '"' && c != '\\' && static_cast<unsigned char>(c) >= 0x20;
}

// The length of the run of `text` from `from` that holds no quote, backslash or control
// character: the bytes a string's scan can step over.
qsizetype plainRun(QByteArrayView text, qsizetype from)
{
    qsizetype i = from;
    // Word by word where the first byte in memory is the word's lowest.
    for (; std::endian::native == std::endian::little && i + 8 <= text.size(); i += 8) {
        const quint64 value = word(text.data() + i);
        // The first byte below 0x20 (only ASCII bytes can be), quote or backslash is marked
        // exactly (later ones may be marked falsely); the first mark is the run's end.
        const quint64 marks = ((value - 0x20 * kOnes) & ~value & kHighs)
                              | anyZero(value ^ (0x22 * kOnes)) | anyZero(value ^ (0x5c * kOnes));
        // A mark is the top bit of its byte: a quote at byte 3 sets bit 31, so there are 31
        // trailing zeros and 31 / 8 = 3.
        if (marks)
            return i - from + std::countr_zero(marks) / 8;
    }
    // Finishes the last bytes that do not fill a word, and does the whole run on big-endian
    // machines.
    while (i < text.size() && isPlain(text[i]))
        ++i;
    return i - from;
}

} // namespace

// On a wrong bracket the scope is still returned, but next() refuses it because the cursor has
// failed.
JsonCursor::Scope JsonCursor::begin(char open, char close)
{
    skipSpace();
    if (!expect(open))
        return {close, false};
    return {close, true};
}

// Takes the commas itself, so callers read only elements. For "[1,2]" the first call stops before
// 1, the second consumes the comma, and the third consumes "]" and returns false.
bool JsonCursor::next(Scope &scope)
{
    if (m_failed)
        return false;
    skipSpace();
    // Tested before the comma so that "[]" ends at once. In "[1,]" the comma is taken and true
    // returned; the reader called next then fails on "]".
    if (peekIs(scope.close)) {
        ++m_pos;
        return false;
    }
    if (scope.first)
        scope.first = false;
    else if (!expect(','))
        return false;
    return true;
}

QByteArrayView JsonCursor::key()
{
    skipSpace();
    bool escaped = false;
    const QByteArrayView raw = rawString(escaped);
    skipSpace();
    if (!expect(':'))
        return {};
    return raw;
}

QString JsonCursor::string()
{
    skipSpace();
    bool escaped = false;
    const QByteArrayView raw = rawString(escaped);
    if (m_failed)
        return {};
    if (escaped)
        return decodeEscaped(raw);
    // Below 0x80 Latin-1 and UTF-8 agree, so the common case needs no decoder.
    if (isAscii(raw))
        return QString::fromLatin1(raw);
    // Stateless makes a sequence cut off at the end an error instead of keeping it for a later
    // call; ConvertInitialBom keeps a leading U+FEFF as part of the text.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless
                                                     | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(raw);
    if (decoder.hasError()) {
        fail();
        return {};
    }
    return text;
}

qint64 JsonCursor::integer()
{
    skipSpace();
    if (m_failed)
        return 0;
    const bool negative = peekIs('-');
    if (negative)
        ++m_pos;
    const qsizetype start = m_pos;
    qint64 value = 0;
    while (m_pos < m_text.size() && isDigit(m_text[m_pos])) {
        // The digits are all consumed so that their count can be judged below, but only the
        // first 18 are accumulated: a longer run would overflow qint64 before being refused.
        if (m_pos - start < kMaxIntegerDigits)
            value = value * 10 + (m_text[m_pos] - '0');
        ++m_pos;
    }
    const qsizetype digits = m_pos - start;
    // "0" is accepted and "007" is not. "1.0" and "1e3" are refused as well, although their values
    // are whole.
    const bool leadingZero = digits > 1 && m_text[start] == '0';
    if (digits == 0 || digits > kMaxIntegerDigits || leadingZero || peekIs('.') || peekIs('e')
        || peekIs('E')) {
        fail();
        return 0;
    }
    return negative ? -value : value;
}

void JsonCursor::skipValue()
{
    skipValue(0);
}

// White space is skipped before the start is noted, and skipValue() stops right behind the value,
// so the result has none at either end. It is a view into the cursor's text, not a copy.
QByteArrayView JsonCursor::rawValue()
{
    skipSpace();
    const qsizetype start = m_pos;
    skipValue(0);
    if (m_failed)
        return {};
    return m_text.sliced(start, m_pos - start);
}

// Moves past leading white space only. The first character decides, so "tru" is a Literal here and
// fails only when it is read.
JsonCursor::Kind JsonCursor::peek()
{
    skipSpace();
    if (m_failed || m_pos >= m_text.size())
        return Kind::Invalid;
    switch (m_text[m_pos]) {
    case '{':
        return Kind::Object;
    case '[':
        return Kind::Array;
    case '"':
        return Kind::String;
    case 't':
    case 'f':
    case 'n':
        return Kind::Literal;
    default:
        return m_text[m_pos] == '-' || isDigit(m_text[m_pos]) ? Kind::Number : Kind::Invalid;
    }
}

// The readers stop behind their value and do not look further, so a parser needs this call to
// notice text after the document's outermost value.
bool JsonCursor::atEnd()
{
    skipSpace();
    return !m_failed && m_pos == m_text.size();
}

void JsonCursor::skipSpace()
{
    while (m_pos < m_text.size()) {
        const char c = m_text[m_pos];
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t')
            return;
        ++m_pos;
    }
}

// False at the end of the text and after a failure, so callers need no bounds check of their own.
bool JsonCursor::peekIs(char c)
{
    return !m_failed && m_pos < m_text.size() && m_text[m_pos] == c;
}

bool JsonCursor::expect(char c)
{
    if (!peekIs(c)) {
        fail();
        return false;
    }
    ++m_pos;
    return true;
}

// Expects the cursor on the opening quote. `escaped` is only ever set to true, so the caller must
// start it as false. Every break leads to the failure at the end: missing quote, raw control
// character or bad escape.
QByteArrayView JsonCursor::rawString(bool &escaped)
{
    if (!expect('"'))
        return {};
    const qsizetype start = m_pos;
    while (m_pos < m_text.size()) {
        m_pos += plainRun(m_text, m_pos);
        if (m_pos >= m_text.size())
            break;
        const char c = m_text[m_pos];
        if (c == '"') {
            const QByteArrayView raw = m_text.sliced(start, m_pos - start);
            ++m_pos;
            return raw;
        }
        if (static_cast<unsigned char>(c) < 0x20)
            break;
        if (c != '\\') {
            ++m_pos;
            continue;
        }
        escaped = true;
        if (m_pos + 1 >= m_text.size())
            break;
        const char kind = m_text[m_pos + 1];
        if (kind == 'u') {
            // The escape takes six bytes, backslash, u and four hex digits, and all must lie
            // inside the text before they are read.
            if (m_pos + 6 > m_text.size())
                break;
            for (qsizetype i = m_pos + 2; i < m_pos + 6; ++i) {
                if (hexValue(m_text[i]) < 0) {
                    fail();
                    return {};
                }
            }
            m_pos += 6;
            continue;
        }
        if (QByteArrayView("\"\\/bfnrt").indexOf(kind) < 0)
            break;
        // Steps over both bytes, so an escaped quote does not end the string.
        m_pos += 2;
    }
    fail();
    return {};
}

// Relies on rawString() having accepted `raw`: the reads behind a backslash have no bounds checks.
// Plain stretches are decoded as whole runs between escapes, and decoding errors are looked at
// once, after the last run.
QString JsonCursor::decodeEscaped(QByteArrayView raw)
{
    QString text;
    // Enough for the result, as no character or escape yields more UTF-16 units than it has bytes.
    text.reserve(raw.size());
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless
                                                     | QStringDecoder::Flag::ConvertInitialBom);
    qsizetype runStart = 0;
    const auto flushRun = [&](qsizetype end) {
        if (end > runStart)
            text.append(decoder.decode(raw.sliced(runStart, end - runStart)));
    };
    qsizetype i = 0;
    while (i < raw.size()) {
        if (raw[i] != '\\') {
            ++i;
            continue;
        }
        flushRun(i);
        const char kind = raw[i + 1]; // rawString() checked every escape
        switch (kind) {
        case 'b':
            text.append(u'\b');
            break;
        case 'f':
            text.append(u'\f');
            break;
        case 'n':
            text.append(u'\n');
            break;
        case 'r':
            text.append(u'\r');
            break;
        case 't':
            text.append(u'\t');
            break;
        case 'u': {
            char16_t unit = 0;
            for (qsizetype h = i + 2; h < i + 6; ++h)
                unit = char16_t(unit * 16 + hexValue(raw[h]));
            // Surrogate halves arrive as two escapes; appended one by one they pair up.
            text.append(QChar(unit));
            // Skips the four digits; the step shared by all escapes below adds the other two
            // bytes.
            i += 4;
            break;
        }
        default:
            // Quote, backslash and slash stand for themselves.
            text.append(QLatin1Char(kind));
            break;
        }
        i += 2;
        runStart = i;
    }
    flushRun(raw.size());
    if (decoder.hasError()) {
        fail();
        return {};
    }
    return text;
}

// Checks the form only, so unlike integer() it takes fractions, exponents and any number of
// digits. In "12x" it stops before the x, which the following next() or atEnd() rejects.
void JsonCursor::skipNumber()
{
    const auto digits = [this] {
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && isDigit(m_text[m_pos]))
            ++m_pos;
        return m_pos - start;
    };
    if (peekIs('-'))
        ++m_pos;
    const qsizetype start = m_pos;
    const qsizetype whole = digits();
    // "0.5" passes, as its whole part is a single 0; "-", ".5" and "01" fail.
    if (whole == 0 || (whole > 1 && m_text[start] == '0')) {
        fail();
        return;
    }
    if (peekIs('.')) {
        ++m_pos;
        if (digits() == 0) {
            fail();
            return;
        }
    }
    if (peekIs('e') || peekIs('E')) {
        ++m_pos;
        if (peekIs('+') || peekIs('-'))
            ++m_pos;
        if (digits() == 0)
            fail();
    }
}

void JsonCursor::skipLiteral(QByteArrayView literal)
{
    // sliced() needs m_pos within the text, which skipValue() has checked.
    if (m_text.sliced(m_pos).startsWith(literal))
        m_pos += literal.size();
    else
        fail();
}

void JsonCursor::skipValue(int depth)
{
    skipSpace();
    if (m_failed)
        return;
    // Bounds the recursion and so the stack. The outermost value has depth 0 and 64 is still
    // allowed, so 65 arrays may be nested if the innermost is empty.
    if (depth > kMaxDepth || m_pos >= m_text.size()) {
        fail();
        return;
    }
    switch (m_text[m_pos]) {
    case '{': {
        Scope object = beginObject();
        while (next(object)) {
            (void)key();
            skipValue(depth + 1);
        }
        return;
    }
    case '[': {
        Scope array = beginArray();
        while (next(array))
            skipValue(depth + 1);
        return;
    }
    case '"': {
        bool escaped = false;
        (void)rawString(escaped);
        return;
    }
    case 't':
        skipLiteral("true");
        return;
    case 'f':
        skipLiteral("false");
        return;
    case 'n':
        skipLiteral("null");
        return;
    default:
        skipNumber();
        return;
    }
}

} // namespace orv
