#pragma once

#include "core/query/querycache.h"

#include <QtCore/QString>

// The cache keys of the session's reads: the signed-in user and the client configuration of a
// server. Every key is spelled here only.
namespace orv::sessionqueries {

// [me]: the signed-in user.
[[nodiscard]] inline QueryKey me()
{
    return {QStringLiteral("me")};
}

// [client-config]: every server's configuration (kept across sign-outs).
[[nodiscard]] inline QueryKey clientConfigs()
{
    return {QStringLiteral("client-config")};
}

// [client-config, serverBase]: one server's configuration.
[[nodiscard]] inline QueryKey clientConfig(const QString &serverBase)
{
    return {QStringLiteral("client-config"), serverBase};
}

} // namespace orv::sessionqueries
