#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

namespace orv {

// Keeps one running copy per user session.
//
// `claim` runs before any window exists. The first copy keeps its claim (and the channel on
// which later copies reach it) for the life of the process and emits `handedOver` whenever a
// later copy starts. A later copy hands its working directory and arguments to the first and
// is told to end with status 0; when no first copy answers, it starts normally alongside.
//
// Windows: a named mutex and a hidden hand-over window receiving a copy-data message.
// Elsewhere: a lock file and a local socket in the per-user runtime folder carrying the same
// block. A lock left by a crashed copy does not stop the next start.
// Lives on the UI thread.
class SingleInstanceGuard final : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        First,      // this is the only copy: go on starting
        HandedOver, // another copy took over: end with status 0, open no window
        Alongside,  // another copy seems to run but did not answer: start normally
    };

    static constexpr int kHandOverTimeoutMs = 10'000;

    explicit SingleInstanceGuard(QString identifier, QObject *parent = nullptr);
    ~SingleInstanceGuard() override;

    [[nodiscard]] Claim claim(const QString &workingDirectory, const QStringList &arguments);

Q_SIGNALS:
    // A later copy started; `texts` holds its working directory, then its arguments.
    void handedOver(const QStringList &texts);

private:
    struct Platform;

    QString m_identifier;
    std::unique_ptr<Platform> m_platform;
};

} // namespace orv
