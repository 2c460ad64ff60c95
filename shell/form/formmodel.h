#pragma once

#include "core/i18n/errorinfo.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

namespace orv {

class I18nProvider;

// The state of a form, apart from its widgets: the fields with their values and rules, the
// problem of each field, the form's error, and whether it is busy sending. Screens bind widgets
// to it (a field's text in, its problem text out); the rules and the send sequence are here, so
// they are tested without widgets.
//
// Rules of a field: `Check::Text` is required and may not be only blanks, `Check::Password` is
// required and may not be empty (blanks count), `Check::Email` is a required and valid address,
// `Check::Optional` needs nothing. A field may also have a validator that names what is wrong
// (a catalogue key) or nothing. A field's problem goes when its value changes.
//
// `submit` runs a task (any sequence of requests, written as one coroutine) with the form busy
// and its error cleared; the continuations run only while the model exists, and a failure shows
// as the form's error unless the screen handles it. Texts are in the current language at every
// moment; `textsChanged` tells when the language changed. UI thread only; `i18n` outlives it.
class FormModel final : public QObject {
    Q_OBJECT

public:
    enum class Check { Text, Email, Password, Optional };
    // A catalogue key naming what is wrong with the value, or an empty text when nothing is.
    using Validator = std::function<QString(const QString &value)>;

    explicit FormModel(I18nProvider &i18n, QObject *parent = nullptr);
    ~FormModel() override;

    // Adds a field (in the order problems are pointed out); adding a name again changes its rule.
    void addField(const QString &name, Check check, Validator validator = {});
    [[nodiscard]] QStringList fields() const { return m_order; }
    [[nodiscard]] bool hasField(const QString &name) const { return m_fields.contains(name); }
    // Skipped fields (hidden ones) are neither checked nor pointed out.
    void setSkipped(const QString &name, bool skipped);

    void setValue(const QString &name, const QString &value);
    [[nodiscard]] QString value(const QString &name) const;
    // The value as sent: trimmed, except for passwords.
    [[nodiscard]] QString sentValue(const QString &name) const;

    // Checks the named fields (all when none are named), sets their problems and tells whether
    // they all passed.
    bool validate(const QStringList &names = {});
    [[nodiscard]] bool hasProblem(const QString &name) const;
    [[nodiscard]] QString problemText(const QString &name) const;
    // The first field, in order, with a problem; empty when none.
    [[nodiscard]] QString firstProblem() const;
    // A problem decided elsewhere (a catalogue key); empty clears it.
    void setProblemKey(const QString &name, const QString &key);

    [[nodiscard]] bool hasError() const { return m_errorInfo.has_value() || !m_errorKey.isEmpty(); }
    [[nodiscard]] QString errorText() const;
    // The failure behind the error, when it came from one.
    [[nodiscard]] std::optional<ErrorInfo> errorInfo() const { return m_errorInfo; }
    void setErrorKey(const QString &key);
    void setFailure(const std::exception_ptr &failure);
    void clearError();

    [[nodiscard]] bool isBusy() const { return m_busy; }
    void setBusy(bool busy);

    // Runs `task` busy and with the error cleared. On success: not busy, then `onSuccess`
    // (with `keepBusy` the form stays busy, for a success that leaves the screen). On failure:
    // not busy, then `onFailure` when given, else the failure becomes the form's error. Nothing
    // happens after the model is gone. Does nothing and returns false while busy.
    bool submit(QCoro::Task<void> task, std::function<void()> onSuccess = {},
                std::function<void(std::exception_ptr)> onFailure = {}, bool keepBusy = false);

Q_SIGNALS:
    // A field's problem appeared, changed or went.
    void problemChanged(const QString &name);
    void errorChanged();
    void busyChanged(bool busy);
    // The language changed: every text (problems, error) reads differently now.
    void textsChanged();

private:
    enum class Problem { None, Required, InvalidEmail, Key };
    struct Field {
        Check check = Check::Text;
        Validator validator;
        QString value;
        bool skipped = false;
        Problem problem = Problem::None;
        QString problemKey;
    };

    void setProblem(const QString &name, Problem problem, const QString &key = {});
    [[nodiscard]] std::pair<Problem, QString> check(const Field &field) const;

    I18nProvider &m_i18n;
    QHash<QString, Field> m_fields;
    QStringList m_order;
    QString m_errorKey;
    std::optional<ErrorInfo> m_errorInfo;
    bool m_busy = false;
};

} // namespace orv
