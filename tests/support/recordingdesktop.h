#pragma once

#include "shell/services/desktop.h"

#include <QtCore/QStringList>

namespace orvtest {

// The desktop services for tests: counts tones, keeps the notifications and the addresses it was
// asked to open, and answers permission questions with `permission` (a request answers
// `requestAnswer` and adopts it).
class RecordingDesktop final : public orv::Desktop {
public:
    int tones = 0;
    QStringList notifications; // "title|body"
    QStringList opened;
    QString permission = QStringLiteral("granted");
    QString requestAnswer = QStringLiteral("granted");

    void playTone() override { ++tones; }
    QCoro::Task<QString> notificationPermission() override { co_return permission; }
    QCoro::Task<QString> requestNotificationPermission() override
    {
        permission = requestAnswer;
        co_return requestAnswer;
    }
    QCoro::Task<void> notify(QString title, QString body) override
    {
        if (permission == QStringLiteral("granted"))
            notifications << title + u'|' + body;
        co_return;
    }
    std::optional<QString> openExternalAddress(const QString &address) override
    {
        opened << address;
        return std::nullopt;
    }
};

} // namespace orvtest
