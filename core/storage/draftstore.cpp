/*
 * Keeps each draft as one JSON record in the persistent store, under a key built from flow, server
 * scope and user.
 */
#include "core/storage/draftstore.h"

#include "core/storage/keyvaluestore.h"
#include "core/storage/preferencestore.h"

using namespace Qt::StringLiterals;

namespace orv {

// These names are part of the stored keys; changing one would leave existing drafts unreachable.
QString draftFlowName(DraftFlow flow)
{
    switch (flow) {
    case DraftFlow::Immo:
        return u"immo"_s;
    case DraftFlow::Tuning:
        return u"tuning"_s;
    case DraftFlow::Heavy:
        break;
    }
    return u"heavy"_s;
}

DraftStore::DraftStore(KeyValueStore &persistent, const PreferenceStore &prefs)
    : m_persistent(persistent)
    , m_prefs(prefs)
{
}

QString DraftStore::key(DraftFlow flow, const QString &userId) const
{
    // A tuning draft gets "draft:tuning:", the scope, a colon and the user id. The scope is read
    // on every call, so a server change takes effect at once.
    return u"draft:"_s + draftFlowName(flow) + u':' + m_prefs.serverScope() + u':' + userId;
}

std::optional<QJsonObject> DraftStore::get(DraftFlow flow, const QString &userId) const
{
    return m_persistent.read(key(flow, userId));
}

void DraftStore::set(DraftFlow flow, const QString &userId, const QJsonObject &draft)
{
    m_persistent.write(key(flow, userId), draft);
}

void DraftStore::clear(DraftFlow flow, const QString &userId)
{
    m_persistent.remove(key(flow, userId));
}

} // namespace orv
