/*
 * Ties the catalogue to the stored language preference. Changes travel one way: setLang only
 * writes to the store, and followPreferences copies the stored value into m_language and emits the
 * signal. The lookups read that cached language.
 */
#include "core/i18n/i18nprovider.h"

using namespace Qt::StringLiterals;

namespace orv {

I18nProvider::I18nProvider(PreferenceStore &prefs, QObject *parent)
    : I18nProvider(prefs, kResourceFolder.toString(), parent)
{
}

// Subscribing comes last in the member order, so the callback finds the catalogue and language
// already set.
I18nProvider::I18nProvider(PreferenceStore &prefs, const QString &folder, QObject *parent)
    : QObject(parent)
    , m_prefs(prefs)
    , m_catalogue(Catalogue::load(folder))
    , m_language(languageFromCode(prefs.get().language))
    , m_unsubscribe(prefs.subscribe([this] { followPreferences(); }))
{
}

// The subscribed callback captures this, so it must not outlive the object.
I18nProvider::~I18nProvider()
{
    m_unsubscribe();
}

void I18nProvider::setLang(const QString &lang)
{
    PreferencesPatch patch;
    // Converting to Language and back normalises the text: "fr" is stored as "it".
    patch.language = languageCode(languageFromCode(lang));
    // The store calls followPreferences, like for a change made anywhere else.
    m_prefs.set(patch);
}

void I18nProvider::followPreferences()
{
    const Language language = languageFromCode(m_prefs.get().language);
    // Changes to other preferences arrive here too and must not emit the signal.
    if (language == m_language)
        return;
    // Set before emitting, so that slots calling t() already get the new language.
    m_language = language;
    Q_EMIT languageChanged(languageCode(language));
}

QString I18nProvider::t(const QString &key) const
{
    return m_catalogue.text(m_language, key);
}

QString I18nProvider::t(const QString &key, const QVariantHash &values) const
{
    return fillPlaceholders(m_catalogue.text(m_language, key), values);
}

QString I18nProvider::state(const QString &code) const
{
    return m_catalogue.state(m_language, code);
}

QString I18nProvider::event(const QString &kind) const
{
    return m_catalogue.event(m_language, kind);
}

QString I18nProvider::error(const ErrorInfo &error) const
{
    switch (error.kind) {
    case ErrorInfo::Kind::Api:
        return m_language == Language::English ? m_catalogue.englishError(error.code)
                                               : error.message;
    case ErrorInfo::Kind::Cancelled:
        return m_catalogue.cancelled(m_language);
    case ErrorInfo::Kind::Other:
        break;
    }
    return t(u"common.error"_s);
}

} // namespace orv
