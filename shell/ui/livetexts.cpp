/*
 * Keeps a list of functions that set translated properties, running each when it is bound and
 * again on a language change. The typed methods wrap a widget setter for bindKey, which adds the
 * catalogue lookup and passes the result to bind. Targets are held weakly, so entries of destroyed
 * objects stay in the list until the next bind, unbind or language change sweeps them out.
 */
#include "shell/ui/livetexts.h"

#include "core/i18n/i18nprovider.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace orv::ui {

LiveTexts::LiveTexts(I18nProvider &i18n, QObject *parent)
    : QObject(parent)
    , m_i18n(i18n)
{
    connect(&i18n, &I18nProvider::languageChanged, this, &LiveTexts::applyAll);
}

LiveTexts::~LiveTexts() = default;

void LiveTexts::text(QLabel *label, const QString &key, const QVariantHash &values)
{
    bindKey(label, u"text"_s, key, values, [label](const QString &text) { label->setText(text); });
}

void LiveTexts::text(QAbstractButton *button, const QString &key, const QVariantHash &values)
{
    bindKey(button, u"text"_s, key, values,
            [button](const QString &text) { button->setText(text); });
}

void LiveTexts::placeholder(QLineEdit *edit, const QString &key, const QVariantHash &values)
{
    bindKey(edit, u"placeholder"_s, key, values,
            [edit](const QString &text) { edit->setPlaceholderText(text); });
}

void LiveTexts::toolTip(QWidget *widget, const QString &key, const QVariantHash &values)
{
    bindKey(widget, u"toolTip"_s, key, values,
            [widget](const QString &text) { widget->setToolTip(text); });
}

void LiveTexts::accessibleName(QWidget *widget, const QString &key, const QVariantHash &values)
{
    bindKey(widget, u"accessibleName"_s, key, values,
            [widget](const QString &text) { widget->setAccessibleName(text); });
}

void LiveTexts::accessibleDescription(QWidget *widget, const QString &key,
                                      const QVariantHash &values)
{
    bindKey(widget, u"accessibleDescription"_s, key, values,
            [widget](const QString &text) { widget->setAccessibleDescription(text); });
}

// Key, values and setter are captured by value because the stored function outlives this call. The
// lookup happens inside it, so a later run sees the language of that moment.
void LiveTexts::bindKey(QObject *target, const QString &slot, const QString &key,
                        const QVariantHash &values, std::function<void(const QString &)> set)
{
    I18nProvider *i18n = &m_i18n;
    bind(target, slot, [i18n, key, values, set = std::move(set)] {
        set(values.isEmpty() ? i18n->t(key) : i18n->t(key, values));
    });
}

void LiveTexts::bind(QObject *target, const QString &slot, std::function<void()> apply)
{
    // Returns before apply runs, so the widget setters are not called on a null pointer.
    if (!target)
        return;
    unbind(target, slot);
    // Has to run before the function is moved into the list below.
    apply();
    m_bindings.append({QPointer<QObject>(target), slot, std::move(apply)});
}

void LiveTexts::unbind(QObject *target, const QString &slot)
{
    // For a target bound under text and toolTip, the slot toolTip removes just that one, and an
    // empty slot removes both. Entries of destroyed targets go as well.
    m_bindings.removeIf([target, &slot](const Binding &binding) {
        return !binding.target
               || (binding.target == target && (slot.isEmpty() || binding.slot == slot));
    });
}

int LiveTexts::count() const
{
    return int(std::count_if(m_bindings.cbegin(), m_bindings.cend(),
                             [](const Binding &binding) { return !binding.target.isNull(); }));
}

void LiveTexts::applyAll()
{
    m_bindings.removeIf([](const Binding &binding) { return binding.target.isNull(); });
    // A binding's function may bind or unbind (a screen rebuilding a part): work on a copy.
    const QList<Binding> bindings = m_bindings;
    // A binding removed during the pass still runs once from the copy if its target lives; one
    // added meanwhile was already applied by bind and is not repeated.
    for (const Binding &binding : bindings) {
        // Checked again here because an earlier function in this pass may have destroyed the
        // target.
        if (binding.target)
            binding.apply();
    }
    Q_EMIT retranslated();
}

} // namespace orv::ui
