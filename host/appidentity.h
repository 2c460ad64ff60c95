#pragma once

#include <QtCore/QString>

// The program's identity, fixed at build time.
namespace orv::identity {

inline constexpr char kProductName[] = "Orvanta Global";
inline constexpr char kVersion[] = ORV_VERSION;
inline constexpr char kCompany[] = "Orvanta";
inline constexpr char kDescription[] = "Orvanta Global desktop shell";
// Reverse-domain identifier (26 characters). It names the single-copy objects and the
// credential-store entry.
inline constexpr char kIdentifier[] = ORV_APP_ID;

// The fatal message's fixed start; the cause follows after ": ".
inline constexpr char kFatalMessage[] = "error while running Orvanta Global";
inline constexpr int kFatalExitStatus = 101;

} // namespace orv::identity
