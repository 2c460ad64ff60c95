#include "host/clientservices.h"

#include "core/time/clock.h"
#include "core/storage/localstate.h"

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
    , m_context{state,      state.prefs(), m_api,     *m_clock,   m_cache,  m_i18n,
                m_navigation, m_feedback,  m_session, m_transfer, m_desktop}
{
}

ClientServices::~ClientServices() = default;

QCoro::Task<void> ClientServices::start()
{
    co_await m_state.tokens().load();
    m_session.start();
}

} // namespace orv
