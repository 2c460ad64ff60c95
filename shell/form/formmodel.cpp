/*
 * Keeps a form's state in two parts: a hash from field name to rule, value and current problem,
 * and a list of names that holds the order, which the hash does not keep. Field problems are
 * written through `setProblem`, which signals real changes only. The form's error is either a
 * catalogue key or a stored failure, and setting one drops the other. Problems and errors are
 * stored as codes and keys and turned into text when asked for, so a language change needs just a
 * signal. `submit` ties the busy flag and the error to the run of one task.
 */
#include "shell/form/formmodel.h"

#include "core/async/detached.h"
#include "core/i18n/i18nprovider.h"
#include "core/text/emailaddress.h"

using namespace Qt::StringLiterals;

namespace orv {

namespace {

// The server's own message for a malformed address, so that the catalogue's error rule gives the
// same text for the check made here as for the server's refusal (in English the fixed text of
// the code `email`).
constexpr char16_t kInvalidEmailMessage[] = u"Indirizzo email non valido.";

} // namespace

FormModel::FormModel(I18nProvider &i18n, QObject *parent)
    : QObject(parent)
    , m_i18n(i18n)
{
    connect(&i18n, &I18nProvider::languageChanged, this, &FormModel::textsChanged);
}

FormModel::~FormModel() = default;

// Adding a known name replaces its rule and validator but keeps its value, its problem, its
// skipped flag and its place in the order.
void FormModel::addField(const QString &name, Check check, Validator validator)
{
    if (!m_fields.contains(name))
        m_order.append(name);
    Field &field = m_fields[name];
    field.check = check;
    field.validator = std::move(validator);
}

void FormModel::setSkipped(const QString &name, bool skipped)
{
    if (!m_fields.contains(name))
        return;
    m_fields[name].skipped = skipped;
    if (skipped)
        setProblem(name, Problem::None);
}

void FormModel::setValue(const QString &name, const QString &value)
{
    // Setting the same value again leaves the problem standing; a real change clears it without
    // checking the new value, which waits for `validate`.
    const auto it = m_fields.find(name);
    if (it == m_fields.end() || it->value == value)
        return;
    it->value = value;
    setProblem(name, Problem::None);
}

QString FormModel::value(const QString &name) const
{
    return m_fields.value(name).value;
}

QString FormModel::sentValue(const QString &name) const
{
    const Field field = m_fields.value(name);
    return field.check == Check::Password ? field.value : field.value.trimmed();
}

// The first rule that fails decides. Two blanks in a Text field trim to nothing and give Required,
// while in a Password field they pass. The validator sees the value untrimmed, and it also runs
// for an empty Optional field, so it must accept an empty text if the field may stay empty.
std::pair<FormModel::Problem, QString> FormModel::check(const Field &field) const
{
    const QString text = field.check == Check::Password ? field.value : field.value.trimmed();
    if (field.check != Check::Optional && text.isEmpty())
        return {Problem::Required, {}};
    if (field.check == Check::Email && !isValidEmail(text))
        return {Problem::InvalidEmail, {}};
    if (field.validator) {
        if (const QString key = field.validator(field.value); !key.isEmpty())
            return {Problem::Key, key};
    }
    return {Problem::None, {}};
}

// Goes on after a failure so that every checked field gets its problem set or cleared in one pass.
// Unknown and skipped names count as passed.
bool FormModel::validate(const QStringList &names)
{
    bool passed = true;
    for (const QString &name : names.isEmpty() ? m_order : names) {
        const auto it = m_fields.constFind(name);
        if (it == m_fields.cend() || it->skipped)
            continue;
        const auto [problem, key] = check(*it);
        setProblem(name, problem, key);
        passed = passed && problem == Problem::None;
    }
    return passed;
}

bool FormModel::hasProblem(const QString &name) const
{
    return m_fields.value(name).problem != Problem::None;
}

QString FormModel::problemText(const QString &name) const
{
    const Field field = m_fields.value(name);
    switch (field.problem) {
    case Problem::None:
        return {};
    case Problem::Required:
        return m_i18n.t(u"common.required"_s);
    case Problem::InvalidEmail:
        return m_i18n.error(ErrorInfo::api(u"email"_s, QString::fromUtf16(kInvalidEmailMessage)));
    case Problem::Key:
        return m_i18n.t(field.problemKey);
    }
    return {};
}

QString FormModel::firstProblem() const
{
    for (const QString &name : m_order) {
        const Field &field = m_fields[name];
        // A skipped field can still hold a problem given through `setProblemKey`, so the flag is
        // tested here too.
        if (field.problem != Problem::None && !field.skipped)
            return name;
    }
    return {};
}

// The problem lasts until the value changes or the next `validate` of this field overwrites it
// with its own result.
void FormModel::setProblemKey(const QString &name, const QString &key)
{
    setProblem(name, key.isEmpty() ? Problem::None : Problem::Key, key);
}

void FormModel::setProblem(const QString &name, Problem problem, const QString &key)
{
    const auto it = m_fields.find(name);
    // The key is compared as well, so going from one catalogue key to another still signals
    // although both are Problem::Key.
    if (it == m_fields.end() || (it->problem == problem && it->problemKey == key))
        return;
    it->problem = problem;
    it->problemKey = key;
    Q_EMIT problemChanged(name);
}

QString FormModel::errorText() const
{
    if (m_errorInfo)
        return m_i18n.error(*m_errorInfo);
    return m_errorKey.isEmpty() ? QString() : m_i18n.t(m_errorKey);
}

void FormModel::setErrorKey(const QString &key)
{
    m_errorKey = key;
    m_errorInfo.reset();
    Q_EMIT errorChanged();
}

void FormModel::setFailure(const std::exception_ptr &failure)
{
    m_errorKey.clear();
    m_errorInfo = ErrorInfo::from(failure);
    Q_EMIT errorChanged();
}

void FormModel::clearError()
{
    if (!hasError())
        return;
    m_errorKey.clear();
    m_errorInfo.reset();
    Q_EMIT errorChanged();
}

void FormModel::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged(busy);
}

bool FormModel::submit(QCoro::Task<void> task, std::function<void()> onSuccess,
                       std::function<void(std::exception_ptr)> onFailure, bool keepBusy)
{
    if (m_busy)
        return false;
    // Busy is set before the task is handed over, so the continuations are what end it.
    setBusy(true);
    clearError();
    runDetached(
        std::move(task), this,
        [this, keepBusy, onSuccess = std::move(onSuccess)] {
            // Busy ends before `onSuccess` runs, so the callback may call `submit` again. With
            // `keepBusy` such a call returns false until someone calls `setBusy(false)`.
            if (!keepBusy)
                setBusy(false);
            if (onSuccess)
                onSuccess();
        },
        [this, onFailure = std::move(onFailure)](std::exception_ptr failure) {
            // `keepBusy` has no say here: after a failure the form is usable again.
            setBusy(false);
            if (onFailure)
                onFailure(failure);
            else
                setFailure(failure);
        });
    return true;
}

} // namespace orv
