#pragma once

#include "core/time/manualclock.h"
#include "tests/support/shellfixture.h"

#include <memory>

namespace orvtest {

// The client's services for widget tests that need no server: pointed at a server that is never
// started, the session not started, time standing still (toasts stay until looked at).
struct WidgetServices {
    explicit WidgetServices(const QString &lang)
        : services(server, lang, std::make_shared<orv::ManualClock>(), false)
        , context(services.context())
        , i18n(services.i18n)
        , feedback(services.feedback)
    {
    }

    ServerProcess server;
    ShellServices services;
    orv::ShellContext context;
    orv::I18nProvider &i18n;
    orv::FeedbackProvider &feedback;
};

} // namespace orvtest
