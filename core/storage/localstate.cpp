/*
 * Wires the stores together in member declaration order, so the stores and the vault that others
 * refer to are built first and destroyed last.
 */
#include "core/storage/localstate.h"

#include "core/storage/secretvault.h"

#include <QtCore/QDir>

namespace orv {

LocalState::LocalState(const QString &dataDir, std::unique_ptr<SecretVault> vault,
                       const QString &systemLanguageTag)
    : m_persistent(QDir(dataDir).filePath(kFileName.toString()))
    , m_vault(std::move(vault))
    , m_prefs(m_persistent, systemLanguageTag)
    , m_tokens(m_persistent, m_perRun, *m_vault, m_prefs)
    , m_eventState(m_persistent, m_prefs)
    , m_drafts(m_persistent, m_prefs)
{
}

// Defaulted here, where SecretVault is complete and can be deleted.
LocalState::~LocalState() = default;

} // namespace orv
