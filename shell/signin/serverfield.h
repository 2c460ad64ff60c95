#pragma once

#include <QtCore/QString>
#include <QtWidgets/QWidget>

class QLineEdit;

namespace orv {

class I18nProvider;
class PreferenceStore;
class QueryCache;

namespace ui {
class Field;
}

// The server address field: label `auth.server`, the hint (`auth.serverHint` unless told
// otherwise), or the error `settings.serverInvalid` in its place. It starts with the `server`
// preference as stored, and the text stays as the user typed it: it is never rewritten.
//
// Nothing happens while typing. When the input loses the focus (and on `commit`) the text is
// judged by evaluateServerText: an accepted address that differs from the stored one becomes the
// `server` preference and every `client-config` entry of the cache is marked stale, so the new
// server's configuration is read; a refused text shows the error; an empty one shows none and
// stores nothing. A screen that applies the address in its own way (a Save button) turns the
// focus rule off with setCommitOnFocusOut(false) and judges the text itself.
//
// The texts follow the interface language. The services must outlive the field.
class ServerField final : public QWidget {
    Q_OBJECT

public:
    ServerField(I18nProvider &i18n, PreferenceStore &prefs, QueryCache &cache,
                QWidget *parent = nullptr);
    ~ServerField() override;

    [[nodiscard]] QLineEdit *lineEdit() const { return m_edit; }
    [[nodiscard]] ui::Field *field() const { return m_field; }
    [[nodiscard]] QString text() const;
    void setText(const QString &text);

    // The catalogue key of the hint under the input.
    void setHintKey(const QString &key);
    void setCommitOnFocusOut(bool commit) { m_commitOnFocusOut = commit; }

    // Applies the rule to the current text now; true unless the error is shown.
    bool commit();
    [[nodiscard]] bool isInvalid() const { return m_invalid; }
    void setInvalid(bool invalid);

Q_SIGNALS:
    // The stored `server` preference was changed by this field.
    void serverStored(const QString &server);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void retranslate();

    I18nProvider &m_i18n;
    PreferenceStore &m_prefs;
    QueryCache &m_cache;
    QLineEdit *m_edit;
    ui::Field *m_field;
    QString m_hintKey;
    bool m_invalid = false;
    bool m_commitOnFocusOut = true;
};

} // namespace orv
