#pragma once

#include <QtCore/QObject>

namespace orv {

// Cancels a request or transfer. Fires once: `abort` emits `aborted` the first time only.
// Owned by whoever may cancel; the operations that take it watch it through a QPointer.
class AbortSignal final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void abort()
    {
        if (m_aborted)
            return;
        m_aborted = true;
        Q_EMIT aborted();
    }
    [[nodiscard]] bool isAborted() const { return m_aborted; }

Q_SIGNALS:
    void aborted();

private:
    bool m_aborted = false;
};

} // namespace orv
