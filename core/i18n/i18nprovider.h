#pragma once

#include "core/i18n/catalogue.h"
#include "core/i18n/errorinfo.h"
#include "core/i18n/formatting.h"
#include "core/storage/preferencestore.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariant>

namespace orv {

// The catalogue service: the current interface language and the lookups of texts and labels in
// it. The language is the `language` preference at every moment; a change made anywhere through
// the PreferenceStore (not only through `setLang`) switches it and emits `languageChanged`, on
// which every screen draws its texts again.
//
// Lives for the whole run on the UI thread. `prefs` must outlive it.
class I18nProvider final : public QObject {
    Q_OBJECT

public:
    // Where the program keeps its catalogue files.
    static constexpr QStringView kResourceFolder = u":/i18n";

    // Reads the catalogue files in `folder` (en.json, it.json, labels.json) once.
    explicit I18nProvider(PreferenceStore &prefs, QObject *parent = nullptr);
    I18nProvider(PreferenceStore &prefs, const QString &folder, QObject *parent = nullptr);
    ~I18nProvider() override;

    // "it" or "en".
    [[nodiscard]] QString lang() const { return languageCode(m_language); }
    [[nodiscard]] Language language() const { return m_language; }
    // Stores the language ("en", anything else is Italian) in the preferences; every preference
    // listener is told, and `languageChanged` fires when the language is a different one.
    void setLang(const QString &lang);

    // The text of `key` in the current language (else Italian, else the key itself), unchanged,
    // placeholders included.
    [[nodiscard]] QString t(const QString &key) const;
    // The same with each `{name}` replaced by the value of that name; a placeholder without a
    // value or with a null one is kept as written.
    [[nodiscard]] QString t(const QString &key, const QVariantHash &values) const;
    // The label of a state or movement code, or the code.
    [[nodiscard]] QString state(const QString &code) const;
    // The label of an event kind: its event label, else its state label, else the kind.
    [[nodiscard]] QString event(const QString &kind) const;
    // The text to show for a failure. An API error reads as the fixed text of its code in
    // English and as its own message in Italian; a cancellation and any other failure have
    // fixed texts.
    [[nodiscard]] QString error(const ErrorInfo &error) const;

Q_SIGNALS:
    // After the language has changed; `lang` is "it" or "en".
    void languageChanged(const QString &lang);

private:
    void followPreferences();

    PreferenceStore &m_prefs;
    Catalogue m_catalogue;
    Language m_language;
    PreferenceStore::Unsubscribe m_unsubscribe;
};

} // namespace orv
