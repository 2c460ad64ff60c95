/*
 * Edits one stored preference through a line edit. Text flows from the input through
 * evaluateServerText in commit(), which is reached either directly or from the event filter when
 * the focus leaves; the verdict sets the error state, and an accepted new address goes to the
 * preferences, the query cache and the serverStored signal. The error state lives in m_invalid, so
 * that retranslate() can draw the message again.
 */
#include "shell/signin/serverfield.h"

#include "core/i18n/i18nprovider.h"
#include "core/query/querycache.h"
#include "core/session/sessionqueries.h"
#include "core/storage/preferencestore.h"
#include "shell/signin/accountrules.h"
#include "shell/ui/field.h"
#include "shell/ui/livetexts.h"

#include <QtGui/QFocusEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLineEdit>

using namespace Qt::StringLiterals;

namespace orv {

ServerField::ServerField(I18nProvider &i18n, PreferenceStore &prefs, QueryCache &cache,
                         QWidget *parent)
    : QWidget(parent)
    , m_i18n(i18n)
    , m_prefs(prefs)
    , m_cache(cache)
    , m_edit(new QLineEdit)
    , m_field(new ui::Field(QString(), m_edit, this))
    , m_hintKey(u"auth.serverHint"_s)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_field);

    m_edit->setObjectName(u"server"_s);
    m_edit->setPlaceholderText(u"https://"_s);
    m_edit->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    m_edit->setText(m_prefs.get().server);
    m_edit->installEventFilter(this);

    // Drawn now and again in every new language.
    (new ui::LiveTexts(m_i18n, this))->bind(this, u"texts"_s, [this] { retranslate(); });
}

ServerField::~ServerField()
{
    // The input loses the focus while it is torn down; that is no edit to apply.
    m_edit->removeEventFilter(this);
}

QString ServerField::text() const
{
    return m_edit->text();
}

void ServerField::setText(const QString &text)
{
    // Only replaces the text: nothing is judged or stored, and an error already shown stays until
    // the next commit() or setInvalid().
    m_edit->setText(text);
}

void ServerField::setHintKey(const QString &key)
{
    m_hintKey = key;
    retranslate();
}

bool ServerField::commit()
{
    const ServerEntry entry = evaluateServerText(m_edit->text());
    // Runs for each verdict, so correcting or emptying a refused text also removes the old error.
    setInvalid(entry.verdict == ServerEntry::Verdict::Invalid);
    // An empty text and an address equal to the stored one both stop here and return true; only a
    // refused text returns false. Leaving the field unchanged therefore never marks the cache
    // stale.
    if (entry.verdict != ServerEntry::Verdict::Accepted || entry.address == m_prefs.get().server)
        return !m_invalid;

    PreferencesPatch patch;
    patch.server = entry.address;
    // The preference is stored first, so that by the time the cached entries turn stale and
    // listeners hear the signal, the new address is already in place.
    m_prefs.set(patch);
    // The configuration of the previous server no longer applies.
    m_cache.invalidate(sessionqueries::clientConfigs());
    Q_EMIT serverStored(entry.address);
    return true;
}

void ServerField::setInvalid(bool invalid)
{
    m_invalid = invalid;
    m_field->setError(invalid ? m_i18n.t(u"settings.serverInvalid"_s) : QString());
}

bool ServerField::eventFilter(QObject *watched, QEvent *event)
{
    // Qt also sends FocusOut when the whole window loses activation, so switching to another
    // window commits as well. The event is passed on, not consumed, and the input still does its
    // own focus handling.
    if (watched == m_edit && event->type() == QEvent::FocusOut && m_commitOnFocusOut)
        commit();
    return QWidget::eventFilter(watched, event);
}

void ServerField::retranslate()
{
    m_field->setLabel(m_i18n.t(u"auth.server"_s));
    m_field->setHint(m_i18n.t(m_hintKey));
    // The error is held as translated text, so it has to be set again to appear in the new
    // language.
    setInvalid(m_invalid);
}

} // namespace orv
