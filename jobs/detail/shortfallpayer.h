#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>

namespace orv {

class FeedbackProvider;
class I18nProvider;
class JobDetailBackend;
class Navigation;

// Paying what a blocked delivery is missing: asks the server for an offer of exactly that amount
// (POST /jobs/{id}/shortfall) and opens the wallet with the offer as navigation data
// (shortfallnav), never in the address. The client computes no amount. A refusal (the delivery
// is no longer blocked, say) raises an error notice and the tab stays. Each press asks for a new
// offer. UI thread only; feedback, i18n and navigation outlive it.
class ShortfallPayer final : public QObject {
    Q_OBJECT

public:
    ShortfallPayer(std::shared_ptr<JobDetailBackend> backend, FeedbackProvider &feedback,
                   I18nProvider &i18n, Navigation &navigation, QString jobId,
                   QObject *parent = nullptr);

    // Ignored while an offer is being asked for.
    void pay();
    [[nodiscard]] bool isBusy() const { return m_busy; }

Q_SIGNALS:
    void busyChanged();

private:
    void setBusy(bool busy);

    std::shared_ptr<JobDetailBackend> m_backend;
    FeedbackProvider &m_feedback;
    I18nProvider &m_i18n;
    Navigation &m_navigation;
    QString m_jobId;
    bool m_busy = false;
};

} // namespace orv
