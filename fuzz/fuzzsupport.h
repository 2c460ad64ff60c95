#pragma once
// Shared by the fuzz targets: the input as Qt types, the two ways a JSON value is made from it,
// and the check that turns a broken promise of a parser into a crash libFuzzer records.

#include <QtCore/QByteArray>
#include <QtCore/QCborValue>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace orv::fuzz {

// The input without a copy; valid for the call of LLVMFuzzerTestOneInput only.
inline QByteArray bytesOf(const std::uint8_t *data, std::size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
}

// A JSON value from the input, in one of two modes chosen by its first byte:
// - 0x01: the rest is CBOR, converted to JSON. Mutated CBOR stays a valid document far more
//   often than mutated JSON text, so the readers see many more shapes of records;
// - anything else: the whole input is JSON text, as a server sends it (the seeds are such).
// Nothing when the text is not a JSON document.
inline std::optional<QJsonValue> jsonOf(const QByteArray &input)
{
    if (input.startsWith('\x01')) {
        // Qt 6.4 converts a value read from broken CBOR (a string cut short) through a null
        // pointer: only complete documents are converted.
        QCborParserError error{};
        const QCborValue value = QCborValue::fromCbor(input.sliced(1), &error);
        if (error.error != QCborError::NoError)
            return std::nullopt;
        return value.toJsonValue();
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(input, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}

// A promise of the code under test that the input broke: reported and aborted, so libFuzzer
// keeps the input as a crash.
inline void check(bool holds, const char *promise)
{
    if (holds)
        return;
    std::fprintf(stderr, "fuzz check failed: %s\n", promise);
    std::abort();
}

} // namespace orv::fuzz
