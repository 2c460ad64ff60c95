#pragma once

#include "core/i18n/errorinfo.h"
#include "shell/form/formmodel.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariantHash>
#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace orv {

class I18nProvider;
class LinkButton;
class PasswordField;
class StrengthMeter;
class ServerField;
struct ShellContext;

namespace ui {
class AlertBox;
class Button;
class Field;
class LiveTexts;
} // namespace ui

// What every account screen has in common, as the centred column of the account layout shows
// it: the title, the optional subtitle, the server field, the notice (a success message handed
// over by the screen that navigated here), the screen's own form, and an optional footer under a
// rule. The form's state (values, problems of single fields, the error, busy) is a FormModel;
// the page binds the error box, the fields and the busy main button to it.
//
// Every text is kept as what it came from (a catalogue key, a failure) and drawn again at once
// when the interface language changes. Work started with `run` reports back only while the page
// lives: a page replaced by a navigation simply drops the answer. UI thread only; the context's
// services outlive the page.
class AccountPage : public QWidget {
    Q_OBJECT

public:
    ~AccountPage() override;

    [[nodiscard]] ServerField *serverField() const { return m_server; }
    [[nodiscard]] ui::AlertBox *noticeBox() const { return m_notice; }
    [[nodiscard]] ui::AlertBox *errorBox() const { return m_error; }
    [[nodiscard]] ui::Button *submitButton() const { return m_submit; }
    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    // The control that gets the focus when the page is first shown.
    [[nodiscard]] QWidget *initialFocus() const { return m_initialFocus; }

    // Sends the form, as the main button and Enter in a field do; nothing while the button is
    // busy or disabled.
    void submit();

protected:
    AccountPage(ShellContext &context, QWidget *parent = nullptr);

    [[nodiscard]] ShellContext &context() const { return m_context; }
    [[nodiscard]] I18nProvider &i18n() const;
    [[nodiscard]] QString t(const QString &key) const;

    void setTitleKey(const QString &key);
    void setSubtitleKey(const QString &key);
    // Where the screen puts its form: under the server field and the notice.
    [[nodiscard]] QVBoxLayout *form() const { return m_form; }
    void setInitialFocus(QWidget *widget) { m_initialFocus = widget; }
    // The main button, full width, with the text of `key`; clicking it calls submit().
    ui::Button *addSubmitButton(const QString &key);

    // The footer row under the rule: a text, a link to `path`, a stretch that sends what follows
    // to the other end. On a column too narrow for the row, its items stack.
    void addFooterText(const QString &key);
    LinkButton *addFooterLink(const QString &key, const QString &path, const QString &name,
                              const QString &prefix = {});
    void addFooterStretch();

    // The handed-over notice: the record of the navigation that brought the page, if any.
    void takeNoticeFromNavigation();
    // A catalogue key, or empty to hide the notice.
    void setNoticeKey(const QString &key);
    [[nodiscard]] QString navigationValue(const QString &name) const;

    void showErrorKey(const QString &key);
    void showFailure(const std::exception_ptr &failure);
    void clearError();

    // How a required input is checked: a text is empty when it holds only blanks, a password
    // only when it holds nothing; an e-mail address must also be valid.
    using Check = FormModel::Check;
    // Sets the field's problem from its input and returns whether the input passed.
    bool checkInput(ui::Field *field, const QLineEdit *edit, Check check);
    // Focuses the first field with a problem, and drops the form's error of an earlier attempt;
    // false when there is none.
    bool pointOutProblem();
    // Makes the input a field of the form model (named by its object name): its text goes to
    // the model, the model's problem shows under it until the user edits it, and Enter submits.
    void bindInput(ui::Field *field, QLineEdit *edit);
    // A new password with its strength meter under it; the main button stays disabled while the
    // password is too short.
    void addNewPassword(ui::Field *field, PasswordField *password, StrengthMeter *meter);

    void setBusy(bool busy);
    [[nodiscard]] bool isBusy() const;
    // Re-evaluates whether the main button may be pressed (the screen's enable rule).
    void refreshSubmit();

    // Runs `task`; then `onSuccess` or `onFailure`, but only while this page still exists.
    void run(QCoro::Task<void> task, std::function<void()> onSuccess,
             std::function<void(std::exception_ptr)> onFailure);
    // Moves to `address` with the record `state` (notice, email) for the next screen.
    void go(const QString &address, const QVariantHash &state = {});

    // The screen's checks and request; called by submit() when the button may be pressed.
    virtual void send() = 0;
    // Whether the main button may be pressed apart from being busy (by default: the new
    // password, when the page has one, is long enough).
    [[nodiscard]] virtual bool canSubmit() const;
    [[nodiscard]] FormModel &model() const { return *m_model; }
    // Texts of the page that follow the language.
    [[nodiscard]] ui::LiveTexts &texts() const { return *m_texts; }
    // Names a notice's close button in the current language.
    void nameCloseButton(ui::AlertBox *box);

    // Draws the screen's own texts in the current language.
    virtual void retranslate() = 0;

    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct FooterText {
        QLabel *label;
        QString key;
    };
    struct FooterLink {
        LinkButton *link;
        QString key;
        QString prefix;
    };

    void retranslatePage();
    void showError();
    // The group of footer items that stay together when the row stacks.
    QBoxLayout *footerGroup();
    void fitFooter();

    ShellContext &m_context;
    QLabel *m_title;
    QLabel *m_subtitle;
    ServerField *m_server;
    ui::AlertBox *m_notice;
    QVBoxLayout *m_form;
    ui::AlertBox *m_error;
    ui::Button *m_submit = nullptr;
    QWidget *m_footer = nullptr;
    QBoxLayout *m_footerRow = nullptr;
    QPointer<QWidget> m_initialFocus;

    QString m_titleKey;
    QString m_subtitleKey;
    QString m_submitKey;
    QString m_noticeKey;
    FormModel *m_model;
    ui::LiveTexts *m_texts;
    QHash<QString, ui::Field *> m_fields;
    PasswordField *m_newPassword = nullptr;
    QBoxLayout *m_footerGroup = nullptr;
    QList<FooterText> m_footerTexts;
    QList<FooterLink> m_footerLinks;
    bool m_shown = false;
};

} // namespace orv
