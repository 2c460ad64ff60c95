#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <exception>

namespace orv {

// The one error type of server calls: a short machine code (lower-case words joined by "_"),
// a human message (the server's own, or one of the client's Italian texts), and the HTTP status
// of the response that caused it (0 when no response arrived). Thrown by the API client and the
// transfer functions; screens turn it into text through the catalogue's error rule.
class ApiError final : public std::exception {
public:
    ApiError(QString code, QString message, int status);

    [[nodiscard]] const QString &code() const { return m_code; }
    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] int status() const { return m_status; }
    [[nodiscard]] static QString name();

    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_code;
    QString m_message;
    int m_status = 0;
    QByteArray m_what;
};

// A request or transfer ended because its AbortSignal fired ("AbortError").
class CancelledError final : public std::exception {
public:
    [[nodiscard]] static QString name();
    [[nodiscard]] const char *what() const noexcept override { return "AbortError"; }
};

// A success response whose body is not JSON. Not an ApiError: screens show the generic text.
class DecodeError final : public std::exception {
public:
    [[nodiscard]] const char *what() const noexcept override { return "DecodeError"; }
};

// The client's own messages, in Italian as the server writes its own.
namespace apimessages {
inline constexpr char16_t kSession[] = u"Sessione scaduta. Accedi nuovamente.";
inline constexpr char16_t kRateLimit[] = u"Troppe richieste. Attendi qualche secondo e riprova.";
inline constexpr char16_t kFileTooLarge[] = u"Il file supera 128 MiB.";
inline constexpr char16_t kNetwork[] =
    u"Connessione al server non disponibile. Controlla la rete e riprova.";
inline constexpr char16_t kCertificate[] =
    u"Il certificato del server non è attendibile. Controlla l'indirizzo del server.";
inline constexpr char16_t kTransferCancelled[] = u"Trasferimento annullato.";
inline constexpr char16_t kTransferInterrupted[] = u"Trasferimento interrotto. Riprova.";
inline constexpr char16_t kChecksum[] =
    u"Verifica checksum non riuscita. Scarica di nuovo il file.";
inline constexpr char16_t kArchiveRequired[] =
    u"Oltre 16 MiB è necessario un archivio ZIP, RAR o 7z con firma valida.";
inline constexpr char16_t kFileUnreadable[] =
    u"Impossibile leggere il file. Controlla che esista ancora e di poterlo aprire.";
[[nodiscard]] QString serverError(int status);
[[nodiscard]] QString uploadIncomplete(int status);
} // namespace apimessages

} // namespace orv
