#pragma once

#include "core/text/emailaddress.h"

#include <QtCore/QString>

// The small rules of the account forms, kept free of widgets so that they are tested on their own.
namespace orv {

// New passwords shorter than this (in UTF-16 code units, as the server counts) keep the register
// and reset buttons disabled.
inline constexpr int kMinPasswordLength = 12;

// Whether `password` is long enough to be sent as a new password.
[[nodiscard]] bool isLongEnoughPassword(const QString &password);

// 0 to 4, one point each for: at least 12 code units; at least 16; both an ASCII capital and an
// ASCII small letter; both a digit 0-9 and a character that is neither an ASCII letter nor a
// digit. Decoration only: it never blocks anything.
[[nodiscard]] int passwordStrength(const QString &password);

// What the server field makes of its text when it loses focus.
struct ServerEntry {
    enum class Verdict {
        // Nothing but blanks and slashes: no error, nothing stored.
        Empty,
        // Not an address, or plain HTTP to another machine: the error is shown.
        Invalid,
        // `address` (trimmed, without trailing "/") is to be stored.
        Accepted,
    };

    Verdict verdict = Verdict::Empty;
    QString address;
};

// Trims the text and drops every trailing "/", then accepts an absolute HTTPS address, or plain
// HTTP to this machine; the one address rule of core/storage decides.
[[nodiscard]] ServerEntry evaluateServerText(const QString &text);

} // namespace orv
