#pragma once

#include <QtCore/QString>
#include <QtCore/QStringView>

namespace orv {

// The kind of a wallet, sent by the server as the text "eur" or "credits". Any text other than
// "eur" means credits. Amounts of a wallet are whole minor units: cents for euro wallets,
// half-credits for credit wallets.
enum class WalletKind : quint8 { Credits, Eur };

[[nodiscard]] inline WalletKind walletKindFromCode(QStringView code)
{
    return code == u"eur" ? WalletKind::Eur : WalletKind::Credits;
}

// "eur" or "credits".
[[nodiscard]] inline QString walletKindCode(WalletKind kind)
{
    return kind == WalletKind::Eur ? QStringLiteral("eur") : QStringLiteral("credits");
}

} // namespace orv
