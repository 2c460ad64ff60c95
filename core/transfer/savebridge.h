#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orv {

// The host's `save_download` command as the client calls it: the file's bytes in one piece and
// two headers, each percent-encoded as one URI component. Resolves to the saved path, or nothing
// when the user cancelled the save dialog; throws SaveError when the file could not be written.
class SaveBridge {
public:
    virtual ~SaveBridge() = default;

    [[nodiscard]] virtual QCoro::Task<std::optional<QString>>
    saveDownload(QByteArray payload, QByteArray fileNameHeader, QByteArray dialogTitleHeader) = 0;
};

// The operating system's reason a file could not be saved.
class SaveError final : public std::exception {
public:
    explicit SaveError(QString message)
        : m_message(std::move(message))
        , m_what(m_message.toUtf8())
    {
    }
    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

} // namespace orv
