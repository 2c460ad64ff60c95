#pragma once

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtWidgets/QWidget>

class QLabel;
class QHBoxLayout;

namespace orv::ui {

// A form field around any input widget: the label (followed by "*" when required), the control,
// then one line under it: the error when there is one, otherwise the hint.
//
// The field takes ownership of the control. It names the control after the label for screen
// readers (unless the control already has an accessible name) and describes it with what the eye
// sees around it: the required word (given in the current language by the owner) while the field
// is required, then the error or the hint. A new error sets the control's `invalid` property (the
// application style draws its frame in the danger colour) and is announced assertively. The label
// is the control's buddy; clicking it focuses the control.
class Field final : public QWidget {
    Q_OBJECT

public:
    Field(const QString &label, QWidget *control, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    [[nodiscard]] QString label() const;
    void setRequired(bool required);
    [[nodiscard]] bool isRequired() const { return m_required; }
    // The word assistive tools hear for a required field ("required"), in the current language.
    void setRequiredText(const QString &text);
    [[nodiscard]] QLabel *labelWidget() const { return m_label; }
    void setHint(const QString &hint);
    [[nodiscard]] QString hint() const { return m_hint; }
    // An empty text clears the error.
    void setError(const QString &error);
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] bool hasError() const { return !m_error.isEmpty(); }

    [[nodiscard]] QWidget *control() const { return m_control; }
    // A small widget at the right end of the label row (a link such as "Forgot password?").
    void setLabelAccessory(QWidget *accessory);
    // The line under the control (error or hint), for tests and layout.
    [[nodiscard]] QLabel *messageLabel() const { return m_message; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshMessage();

    QLabel *m_label;
    QLabel *m_requiredMark;
    QHBoxLayout *m_labelRow;
    QPointer<QWidget> m_control;
    QPointer<QWidget> m_accessory;
    QLabel *m_message;
    QString m_hint;
    QString m_error;
    QString m_requiredText;
    bool m_required = false;
    // Whether the control's accessible name is ours to keep in step with the label.
    bool m_namesControl = false;
};

} // namespace orv::ui
