#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <optional>

namespace orv {

class KeyValueStore;
class PreferenceStore;

// The three request flows that keep a draft.
enum class DraftFlow { Immo, Tuning, Heavy };

[[nodiscard]] QString draftFlowName(DraftFlow flow);

// Drafts of unfinished requests, one per flow, user and server. The draft's content is opaque
// here. Every `set` is durable once it returns (see SqliteStore). UI thread only.
class DraftStore final {
public:
    DraftStore(KeyValueStore &persistent, const PreferenceStore &prefs);

    [[nodiscard]] std::optional<QJsonObject> get(DraftFlow flow, const QString &userId) const;
    void set(DraftFlow flow, const QString &userId, const QJsonObject &draft);
    void clear(DraftFlow flow, const QString &userId);

private:
    [[nodiscard]] QString key(DraftFlow flow, const QString &userId) const;

    KeyValueStore &m_persistent;
    const PreferenceStore &m_prefs;
};

} // namespace orv
