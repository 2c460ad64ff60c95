#include "host/clientservices.h"

#include "core/storage/localstate.h"
#include "core/time/clock.h"

using namespace Qt::StringLiterals;

namespace orv {

ClientServices::ClientServices(LocalState &state, const QString &startAddress)
    : m_state(state)
    , m_api(m_network, state.tokens(), state.prefs())
    , m_clock(std::make_shared<SystemClock>())
    , m_cache(m_clock)
    , m_i18n(state.prefs())
    , m_navigation(startAddress)
    , m_feedback(*m_clock)
    , m_session(m_cache, m_api, state.tokens(), state.prefs())
    , m_transfer(m_api, m_save, state.prefs())
    , m_context{state,        state.prefs(), m_api,     *m_clock,   m_cache,  m_i18n,
                m_navigation, m_feedback,    m_session, m_transfer, m_desktop}
{
    // The user hears once per run that this machine stopped keeping their changes; the store
    // keeps them in memory meanwhile, so repeating it on every write would only be noise.
    m_writeFailed =
        QObject::connect(&state.persistent(), &KeyValueStore::writeFailed, &m_feedback, [this] {
            QObject::disconnect(m_writeFailed);
            m_feedback.error(m_i18n.t(u"common.saveFailed"_s));
        });
}

ClientServices::~ClientServices()
{
    // Whatever still waits on a question or an answer ends now, while every service it may touch
    // on its way out is alive; left waiting, it would never end.
    m_feedback.answer(false);
    m_api.shutDown();
}

QCoro::Task<void> ClientServices::start()
{
    // The credential store is only read here when it holds kept tokens; otherwise the sign-in
    // screen asks it once it is on screen.
    co_await m_state.tokens().loadKept();
    m_session.start();
}

} // namespace orv
