#pragma once

#include <QtCore/QByteArrayView>
#include <QtCore/QString>

namespace orv {

// A forward-only reader of JSON text (RFC 8259, UTF-8) for documents whose shape the caller
// knows, so that the shipped data files are built into their in-memory form in one pass instead
// of through a QJsonDocument tree.
//
// The caller asks for what it expects next. Anything that is not valid JSON, or not what was
// asked for, marks the cursor failed; from then on every call returns a neutral value (false,
// an empty string, 0) and consumes nothing, so a parser checks failed() once at its end.
// Typical use:
//
//     JsonCursor::Scope list = cursor.beginArray();
//     while (cursor.next(list))
//         names.append(cursor.string());
class JsonCursor final {
public:
    explicit JsonCursor(QByteArrayView text)
        : m_text(text)
    {
    }

    // An open array or object: next() walks its members and consumes its closing bracket.
    struct Scope {
        char close = 0;
        bool first = true;
    };

    [[nodiscard]] bool failed() const { return m_failed; }
    // Where in the text the cursor is (a byte offset).
    [[nodiscard]] qsizetype position() const { return m_pos; }
    void fail() { m_failed = true; }

    [[nodiscard]] Scope beginArray() { return begin('[', ']'); }
    [[nodiscard]] Scope beginObject() { return begin('{', '}'); }
    // True when the scope has another element (the cursor is before it; for objects, before its
    // key), false once the closing bracket has been consumed or the cursor failed.
    [[nodiscard]] bool next(Scope &scope);

    // An object member's name and its ":". The name is returned as written between the quotes,
    // escapes untouched, which is enough to recognise the plain names of a known format.
    [[nodiscard]] QByteArrayView key();
    [[nodiscard]] QString string();
    // A number without fraction or exponent, at most 18 digits.
    [[nodiscard]] qint64 integer();
    // Any value, checked for syntax and dropped.
    void skipValue();
    // Any value, checked for syntax, as the text it was written in.
    [[nodiscard]] QByteArrayView rawValue();

    // What the next value is, told by its first character; nothing is consumed. Invalid when
    // the cursor failed or no value can start there.
    enum class Kind { Invalid, Object, Array, String, Number, Literal };
    [[nodiscard]] Kind peek();
    // True when only white space is left.
    [[nodiscard]] bool atEnd();

private:
    static constexpr int kMaxDepth = 64;
    // Every number of 18 digits fits in qint64; 19 may not.
    static constexpr qsizetype kMaxIntegerDigits = 18;

    [[nodiscard]] Scope begin(char open, char close);
    void skipSpace();
    [[nodiscard]] bool peekIs(char c);
    [[nodiscard]] bool expect(char c);
    // The raw text between the quotes of a string; `escaped` tells whether it holds escapes.
    [[nodiscard]] QByteArrayView rawString(bool &escaped);
    [[nodiscard]] QString decodeEscaped(QByteArrayView raw);
    void skipNumber();
    void skipLiteral(QByteArrayView literal);
    void skipValue(int depth);

    QByteArrayView m_text;
    qsizetype m_pos = 0;
    bool m_failed = false;
};

} // namespace orv
