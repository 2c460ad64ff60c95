#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariantHash>

#include <functional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QWidget;

namespace orv {

class I18nProvider;

namespace ui {

// Texts that follow the interface language. Each binding ties one property of one widget (its
// text, placeholder, tooltip, accessible name or description) to a catalogue key with optional
// values; the property is set at once and again on every language change. Binding the same
// property of the same widget again replaces the earlier binding; a destroyed widget drops its
// bindings by itself.
//
// A screen keeps one LiveTexts (a child of the screen) and binds everything translated through
// it instead of handling `languageChanged` by hand. For texts made of more than a key, `bind`
// runs any function now and on every change. UI thread only; `i18n` outlives it.
class LiveTexts final : public QObject {
    Q_OBJECT

public:
    explicit LiveTexts(I18nProvider &i18n, QObject *parent = nullptr);
    ~LiveTexts() override;

    [[nodiscard]] I18nProvider &i18n() const { return m_i18n; }

    void text(QLabel *label, const QString &key, const QVariantHash &values = {});
    void text(QAbstractButton *button, const QString &key, const QVariantHash &values = {});
    void placeholder(QLineEdit *edit, const QString &key, const QVariantHash &values = {});
    void toolTip(QWidget *widget, const QString &key, const QVariantHash &values = {});
    void accessibleName(QWidget *widget, const QString &key, const QVariantHash &values = {});
    void accessibleDescription(QWidget *widget, const QString &key,
                               const QVariantHash &values = {});
    // Runs `apply` now and after every language change while `target` exists. `slot` names what
    // it sets, so binding the same slot of the same target again replaces it.
    void bind(QObject *target, const QString &slot, std::function<void()> apply);
    // Drops the bindings of `target` (all of them, or the one of `slot`).
    void unbind(QObject *target, const QString &slot = {});

    // The number of live bindings (destroyed targets are not counted).
    [[nodiscard]] int count() const;

Q_SIGNALS:
    // After every binding was applied for a new language.
    void retranslated();

private:
    struct Binding {
        QPointer<QObject> target;
        QString slot;
        std::function<void()> apply;
    };

    void bindKey(QObject *target, const QString &slot, const QString &key,
                 const QVariantHash &values, std::function<void(const QString &)> set);
    void applyAll();

    I18nProvider &m_i18n;
    QList<Binding> m_bindings;
};

} // namespace ui
} // namespace orv
