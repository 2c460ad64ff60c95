#pragma once

#include <QtCore/QString>

#include <exception>

namespace orv {

// What the catalogue needs to know of a failure to describe it to the user: whether it is an
// error of the server API (with its code and message), the cancellation of a request, or
// anything else (a decoding error, an unexpected exception).
struct ErrorInfo {
    enum class Kind : quint8 { Api, Cancelled, Other };

    Kind kind = Kind::Other;
    // Of an API error: the machine code ("file_too_large") and the human message, usually the
    // server's Italian text.
    QString code;
    QString message;

    [[nodiscard]] static ErrorInfo api(QString code, QString message)
    {
        return {Kind::Api, std::move(code), std::move(message)};
    }
    [[nodiscard]] static ErrorInfo cancelled() { return {Kind::Cancelled, {}, {}}; }
    [[nodiscard]] static ErrorInfo other() { return {}; }
    // What a caught failure is: ApiError, CancelledError, or anything else.
    [[nodiscard]] static ErrorInfo from(const std::exception_ptr &failure);
};

} // namespace orv
