// The forward-only JSON reader of the shipped data files, against Qt's JSON parser: whatever
// the cursor accepts is JSON, and the texts and integers it reads are the ones Qt reads.
#include "fuzz/fuzzsupport.h"
#include "requests/vehicles/jsoncursor.h"

#include <QtCore/QStringDecoder>

#include <cmath>

using namespace orv;

namespace {

constexpr int kMaxDepth = 64;
constexpr double kExactIntegers = 9007199254740992.0; // 2^53
const QJsonValue kAnything(QJsonValue::Null);

// Any value read through the cursor's public calls, trying each kind on a copy of the cursor.
// Leaves the cursor cannot compare (fractions, literals, objects with escaped or repeated
// names) come back as null and match anything (an undefined value would not survive a
// container: a list stores it as null, an object drops the member).
QJsonValue readValue(JsonCursor &cursor, int depth)
{
    if (depth > kMaxDepth) {
        cursor.fail();
        return kAnything;
    }
    {
        JsonCursor probe = cursor;
        JsonCursor::Scope list = probe.beginArray();
        if (!probe.failed()) {
            cursor = probe;
            QJsonArray array;
            while (cursor.next(list))
                array.append(readValue(cursor, depth + 1));
            return array;
        }
    }
    {
        JsonCursor probe = cursor;
        JsonCursor::Scope members = probe.beginObject();
        if (!probe.failed()) {
            cursor = probe;
            QJsonObject object;
            bool comparable = true;
            while (cursor.next(members)) {
                const QByteArrayView raw = cursor.key();
                // As the cursor decodes texts: a byte-order mark is a character like any other.
                QStringDecoder decoder(QStringDecoder::Utf8,
                                       QStringDecoder::Flag::Stateless
                                           | QStringDecoder::Flag::ConvertInitialBom);
                const QString name = decoder.decode(raw);
                comparable = comparable && !raw.contains('\\') && !object.contains(name);
                object.insert(name, readValue(cursor, depth + 1));
            }
            return comparable ? QJsonValue(object) : kAnything;
        }
    }
    {
        JsonCursor probe = cursor;
        const QString text = probe.string();
        if (!probe.failed()) {
            cursor = probe;
            return text;
        }
    }
    {
        JsonCursor probe = cursor;
        const qint64 number = probe.integer();
        if (!probe.failed()) {
            cursor = probe;
            if (std::abs(double(number)) < kExactIntegers)
                return double(number);
            return kAnything;
        }
    }
    cursor.skipValue();
    return kAnything;
}

// Qt drops a byte-order mark at the start of a text (it decodes each with fromUtf8); the cursor
// keeps it, as JSON asks.
constexpr QChar kByteOrderMark(0xfeff);

bool sameText(const QString &ours, const QString &qts)
{
    return ours == qts || (ours.startsWith(kByteOrderMark) && QStringView(ours).sliced(1) == qts);
}

bool matches(const QJsonValue &ours, const QJsonValue &qts)
{
    if (ours.isNull())
        return true;
    if (ours.isDouble())
        return qts.isDouble() && qts.toDouble() == ours.toDouble();
    if (ours.isString())
        return qts.isString() && sameText(ours.toString(), qts.toString());
    if (ours.isArray()) {
        const QJsonArray a = ours.toArray();
        const QJsonArray b = qts.toArray();
        if (!qts.isArray() || a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (!matches(a.at(i), b.at(i)))
                return false;
        }
        return true;
    }
    if (ours.isObject()) {
        const QJsonObject a = ours.toObject();
        const QJsonObject b = qts.toObject();
        if (!qts.isObject() || a.size() != b.size())
            return false;
        for (auto it = a.begin(); it != a.end(); ++it) {
            QString name = it.key();
            if (!b.contains(name) && name.startsWith(kByteOrderMark))
                name.remove(0, 1);
            if (!b.contains(name) || !matches(it.value(), b.value(name)))
                return false;
        }
        return true;
    }
    return false;
}

bool isUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)QString(decoder.decode(bytes));
    return !decoder.hasError();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray text = fuzz::bytesOf(data, size);
    JsonCursor cursor(text);
    const QJsonValue ours = readValue(cursor, 0);
    const bool accepted = cursor.atEnd();
    fuzz::check(!accepted || !cursor.failed(), "an accepted text leaves the cursor sound");

    // Qt reads only objects and lists at the top, and reports invalid UTF-8 anywhere; the cursor
    // checks UTF-8 only in the texts it decodes.
    if (!accepted || !(ours.isArray() || ours.isObject() || ours.isNull()) || !isUtf8(text))
        return 0;
    qsizetype first = 0;
    while (first < text.size() && QByteArrayView(" \t\r\n").contains(text.at(first)))
        ++first;
    if (first == text.size() || (text.at(first) != '[' && text.at(first) != '{'))
        return 0;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    // Qt refuses numbers beyond the range of a double, which JSON allows.
    if (error.error == QJsonParseError::IllegalNumber)
        return 0;
    fuzz::check(error.error == QJsonParseError::NoError, "what the cursor accepts is JSON");
    const QJsonValue qts =
        document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    fuzz::check(matches(ours, qts), "the cursor reads the texts and integers Qt reads");
    return 0;
}
