/*
 * Builds the shared column of an account screen and routes its form state through one FormModel.
 * Typed text goes from the bound inputs to the model, and the model's signals come back to set
 * field errors, the error box and the loading state of the main button. A click or Enter goes
 * through submit(), which reaches the derived screen's send() only while the button is enabled.
 * Text keys are stored beside their widgets so that retranslatePage() can draw them again. An
 * input must pass through bindInput() before checkInput() or pointOutProblem() can find its field.
 */
#include "shell/signin/accountpage.h"

#include "core/async/detached.h"
#include "core/i18n/i18nprovider.h"
#include "shell/navigation.h"
#include "shell/shellcontext.h"
#include "shell/signin/accountrules.h"
#include "shell/signin/linkbutton.h"
#include "shell/signin/passwordfield.h"
#include "shell/signin/serverfield.h"
#include "shell/signin/strengthmeter.h"
#include "shell/ui/alertbox.h"
#include "shell/ui/button.h"
#include "shell/ui/field.h"
#include "shell/ui/iconbutton.h"
#include "shell/ui/livetexts.h"
#include "shell/ui/rule.h"
#include "shell/ui/theme.h"
#include "shell/ui/wraplabel.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

constexpr int kTitleGap = 6;
constexpr int kHeaderGap = 28;

// Wrapped plain text that remembers its height per width: layouts ask it many times a pass.
QLabel *plainLabel(QWidget *parent, theme::TextStyle style)
{
    auto *label = new ui::WrapLabel(parent);
    theme::applyTextStyle(label, style);
    return label;
}

} // namespace

// Leaves m_form empty for the derived screen to fill. None of the virtual hooks (send(),
// canSubmit(), retranslate()) is called directly here, because the derived part does not exist
// yet.
AccountPage::AccountPage(ShellContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_title(plainLabel(this, theme::TextStyle::Title))
    , m_subtitle(plainLabel(this, theme::TextStyle::Muted))
    , m_server(new ServerField(context.i18n, context.prefs, context.cache, this))
    , m_notice(new ui::AlertBox(ui::AlertBox::Tone::Success, QString(), this))
    , m_form(new QVBoxLayout)
    , m_error(new ui::AlertBox(ui::AlertBox::Tone::Error, QString(), this))
    , m_model(new FormModel(context.i18n, this))
    , m_texts(new ui::LiveTexts(context.i18n, this))
{
    m_title->setObjectName(u"title"_s);
    m_title->setFont(theme::font(theme::kFontTitle + 4, QFont::Bold));
    m_subtitle->setObjectName(u"subtitle"_s);
    m_subtitle->setFont(theme::font(theme::kFontBody));
    m_subtitle->hide();
    m_notice->setObjectName(u"notice"_s);
    m_notice->hide();
    m_error->setObjectName(u"error"_s);
    m_error->hide();
    // Needs m_texts, which the initialiser list has already created.
    for (ui::AlertBox *box : {m_notice, m_error})
        nameCloseButton(box);
    // Enter in the server field sends the form as in every other field, once the address is
    // taken (a refused one shows its error instead).
    connect(m_server->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (m_server->commit())
            submit();
    });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_title);
    // Both gaps are fixed spacers, so they remain when the subtitle is hidden: title and content
    // are then 6 + 28 = 34 pixels apart.
    column->addSpacing(kTitleGap);
    column->addWidget(m_subtitle);
    column->addSpacing(kHeaderGap);

    auto *content = new QVBoxLayout;
    content->setSpacing(theme::kSpace4);
    content->addWidget(m_server);
    content->addWidget(m_notice);
    m_form->setSpacing(theme::kSpace4);
    // m_form was created without a parent; adding it here hands it to the page's layout.
    content->addLayout(m_form);
    column->addLayout(content);

    connect(&context.i18n, &I18nProvider::languageChanged, this, &AccountPage::retranslatePage);
    connect(m_model, &FormModel::errorChanged, this, &AccountPage::showError);
    // The model reports problems by field name. A name without a bound widget yields a null
    // pointer and is skipped.
    connect(m_model, &FormModel::problemChanged, this, [this](const QString &name) {
        if (ui::Field *field = m_fields.value(name))
            field->setError(m_model->problemText(name));
    });
    connect(m_model, &FormModel::busyChanged, this, [this](bool busy) {
        // A screen may be busy without ever having added a main button.
        if (!m_submit)
            return;
        // Loading ends before refreshSubmit() runs, since that method leaves a loading button
        // alone. In the other order the enable rule would not be applied after a request.
        m_submit->setLoading(busy);
        if (!busy)
            refreshSubmit();
    });
}

AccountPage::~AccountPage() = default;

// The lambda keeps a plain pointer to the i18n service, which is valid because the context's
// services outlive the page.
void AccountPage::nameCloseButton(ui::AlertBox *box)
{
    ui::IconButton *close = box->closeButton();
    I18nProvider *i18n = &m_context.i18n;
    m_texts->bind(close, u"label"_s,
                  [close, i18n] { close->setLabel(i18n->t(u"common.close"_s)); });
}

I18nProvider &AccountPage::i18n() const
{
    return m_context.i18n;
}

QString AccountPage::t(const QString &key) const
{
    return m_context.i18n.t(key);
}

void AccountPage::setTitleKey(const QString &key)
{
    m_titleKey = key;
    m_title->setText(t(key));
}

// An empty key hides the label as well as clearing it, so t() is never asked for an empty subtitle
// key.
void AccountPage::setSubtitleKey(const QString &key)
{
    m_subtitleKey = key;
    m_subtitle->setText(key.isEmpty() ? QString() : t(key));
    m_subtitle->setVisible(!key.isEmpty());
}

// Appends the button at the current end of m_form, so the order of calls decides what stands above
// it. The enable rule is not evaluated here; that is the work of refreshSubmit().
ui::Button *AccountPage::addSubmitButton(const QString &key)
{
    m_submitKey = key;
    m_submit = new ui::Button(t(key), ui::Button::Variant::Primary, this);
    m_submit->setObjectName(u"submit"_s);
    m_submit->setButtonSize(ui::Button::Size::Large);
    m_submit->setFullWidth(true);
    m_submit->setSubmit(true);
    connect(m_submit, &QAbstractButton::clicked, this, &AccountPage::submit);
    m_form->addWidget(m_submit);
    return m_submit;
}

// Returns the group that takes the next footer item, building what is lacking: first the footer
// with its rule and row, then a group inside the row. Screens without footer items therefore get
// no rule. A null m_footerGroup with an existing row means that a stretch has just closed the
// previous group.
QBoxLayout *AccountPage::footerGroup()
{
    if (!m_footerRow) {
        m_footer = new QWidget(this);
        m_footer->setObjectName(u"footer"_s);
        auto *footer = new QVBoxLayout(m_footer);
        footer->setContentsMargins(0, kHeaderGap, 0, 0);
        footer->setSpacing(theme::kSpace4);
        footer->addWidget(ui::makeRule(m_footer));
        m_footerRow = new QBoxLayout(QBoxLayout::LeftToRight);
        m_footerRow->setSpacing(theme::kSpace3);
        footer->addLayout(m_footerRow);
        // The cast holds because the constructor installs a QVBoxLayout as the page's layout.
        static_cast<QVBoxLayout *>(layout())->addWidget(m_footer);
    }
    if (!m_footerGroup) {
        auto *group = new QWidget(m_footer);
        m_footerGroup = new QHBoxLayout(group);
        m_footerGroup->setContentsMargins(0, 0, 0, 0);
        m_footerGroup->setSpacing(theme::kSpace1);
        group->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_footerRow->addWidget(group, 0, Qt::AlignLeft);
    }
    return m_footerGroup;
}

void AccountPage::addFooterText(const QString &key)
{
    // Comes first because it also creates m_footer, the parent of the label below.
    QBoxLayout *group = footerGroup();
    auto *text = plainLabel(m_footer, theme::TextStyle::Muted);
    text->setWordWrap(false);
    text->setText(t(key));
    m_footerTexts.append({text, key});
    group->addWidget(text);
}

LinkButton *AccountPage::addFooterLink(const QString &key, const QString &path, const QString &name,
                                       const QString &prefix)
{
    QBoxLayout *group = footerGroup();
    auto *link = new LinkButton(prefix + t(key), m_footer);
    link->setObjectName(name);
    // Key and prefix are kept apart so that a language change can translate the key and put the
    // same prefix in front again.
    m_footerLinks.append({link, key, prefix});
    group->addWidget(link);
    connect(link, &QAbstractButton::clicked, this, [this, path] { go(path); });
    return link;
}

void AccountPage::addFooterStretch()
{
    // Makes sure the row exists before the stretch is added to it.
    footerGroup();
    m_footerRow->addStretch(1);
    // Ends the current group. In the order text, link, stretch, link, the first two share one
    // group and the last link starts a second one at the far end.
    m_footerGroup = nullptr;
}

void AccountPage::takeNoticeFromNavigation()
{
    setNoticeKey(navigationValue(u"notice"_s));
}

void AccountPage::setNoticeKey(const QString &key)
{
    m_noticeKey = key;
    m_notice->setText(key.isEmpty() ? QString() : t(key));
    m_notice->setVisible(!key.isEmpty());
}

QString AccountPage::navigationValue(const QString &name) const
{
    // A name absent from the navigation state gives an invalid QVariant, hence an empty string;
    // for the notice that means hidden.
    return m_context.navigation.state().value(name).toString();
}

// Goes through the model and not straight to the box: errorChanged then leads to showError(), so
// the model stays the one source of the error.
void AccountPage::showErrorKey(const QString &key)
{
    m_model->setErrorKey(key);
}

void AccountPage::showFailure(const std::exception_ptr &failure)
{
    m_model->setFailure(failure);
}

void AccountPage::clearError()
{
    m_model->clearError();
}

void AccountPage::showError()
{
    // A new error replaces the old one at once, so a stale text never stays on screen.
    m_error->setText(m_model->errorText());
    m_error->setVisible(m_model->hasError());
}

// The field must have been bound, as its name is found by searching m_fields for the widget. The
// current text is copied to the model again before validating, so the verdict concerns what the
// input holds now.
bool AccountPage::checkInput(ui::Field *field, const QLineEdit *edit, Check check)
{
    const QString name = m_fields.key(field);
    m_model->addField(name, check);
    m_model->setValue(name, edit->text());
    return m_model->validate({name});
}

bool AccountPage::pointOutProblem()
{
    // The model's field order decides which problem counts as first. Fields without a widget or
    // not visible are passed over, since focusing them would show the user nothing.
    for (const QString &name : m_model->fields()) {
        ui::Field *field = m_fields.value(name);
        if (field && m_model->hasProblem(name) && field->isVisible()) {
            // The problems under the fields are the news now: an error of an earlier attempt
            // would contradict them.
            clearError();
            field->control()->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return false;
}

void AccountPage::bindInput(ui::Field *field, QLineEdit *edit)
{
    // The object name is the key in both m_fields and the model, so it must be set before binding
    // and be unique on the page; a second input of the same name would replace the first in
    // m_fields.
    const QString name = edit->objectName();
    m_fields.insert(name, field);
    I18nProvider *i18n = &m_context.i18n;
    m_texts->bind(field, u"required"_s,
                  [field, i18n] { field->setRequiredText(i18n->t(u"common.required"_s)); });
    m_model->addField(name, Check::Optional);
    // Takes over text already present, for which textChanged will not fire.
    m_model->setValue(name, edit->text());
    connect(edit, &QLineEdit::textChanged, m_model,
            [this, name](const QString &text) { m_model->setValue(name, text); });
    connect(edit, &QLineEdit::returnPressed, this, &AccountPage::submit);
}

void AccountPage::addNewPassword(ui::Field *field, PasswordField *password, StrengthMeter *meter)
{
    m_newPassword = password;
    auto *column = new QVBoxLayout;
    column->setSpacing(theme::kSpace2);
    column->addWidget(field);
    column->addWidget(meter);
    m_form->addLayout(column);
    // What the bars show, in words, for assistive tools.
    const auto describe = [this, meter] {
        // The score selects the catalogue key: 3 gives "auth.strength3".
        const QString level = t(u"auth.strength%1"_s.arg(meter->score()));
        meter->setAccessibleName(i18n().t(u"auth.strength"_s, {{u"level"_s, level}}));
    };
    m_texts->bind(meter, u"strength"_s, describe);
    connect(password, &QLineEdit::textChanged, this, [this, meter, describe](const QString &text) {
        // The meter gets its score first because describe() reads it back from there.
        meter->setScore(passwordStrength(text));
        describe();
        refreshSubmit();
    });
}

// Without a new password the answer is true. With one, 11 code units give false and 12 give true.
bool AccountPage::canSubmit() const
{
    return !m_newPassword || isLongEnoughPassword(m_newPassword->text());
}

// Enter in a field arrives here without passing the button, so the button's state has to be
// checked here too.
void AccountPage::submit()
{
    if (!m_submit || !m_submit->isEnabled())
        return;
    send();
}

void AccountPage::setBusy(bool busy)
{
    m_model->setBusy(busy);
}

bool AccountPage::isBusy() const
{
    return m_model->isBusy();
}

// Skips a loading button so that typing during a request cannot enable it; the busyChanged handler
// calls this again when the request ends.
void AccountPage::refreshSubmit()
{
    if (m_submit && !m_submit->isLoading())
        m_submit->setEnabled(canSubmit());
}

void AccountPage::run(QCoro::Task<void> task, std::function<void()> onSuccess,
                      std::function<void(std::exception_ptr)> onFailure)
{
    runDetached(std::move(task), this, std::move(onSuccess), std::move(onFailure));
}

void AccountPage::go(const QString &address, const QVariantHash &state)
{
    m_context.navigation.go(address, state);
}

void AccountPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first showing moves the focus; later ones leave it where the user had it. The
    // QPointer reads as null if the chosen widget has been deleted.
    if (!m_shown && m_initialFocus)
        m_initialFocus->setFocus(Qt::OtherFocusReason);
    m_shown = true;
    fitFooter();
}

void AccountPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitFooter();
}

void AccountPage::fitFooter()
{
    if (!m_footerRow)
        return;
    // Side by side when both ends fit the column, stacked otherwise.
    int needed = 0;
    int items = 0;
    for (int i = 0; i < m_footerRow->count(); ++i) {
        // Stretches have no widget and add nothing to the needed width.
        if (QWidget *w = m_footerRow->itemAt(i)->widget()) {
            needed += w->sizeHint().width();
            ++items;
        }
    }
    // One gap fewer than there are groups, plus kSpace6 as reserve. Groups of 200 and 150 pixels
    // need 350 plus one spacing plus kSpace6; a narrower page stacks them.
    needed += m_footerRow->spacing() * qMax(0, items - 1) + theme::kSpace6;
    const auto direction = needed > width() ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    if (m_footerRow->direction() != direction)
        m_footerRow->setDirection(direction);
}

void AccountPage::retranslatePage()
{
    m_title->setText(t(m_titleKey));
    setSubtitleKey(m_subtitleKey);
    if (m_submit)
        m_submit->setText(t(m_submitKey));
    setNoticeKey(m_noticeKey);
    if (m_model->hasError())
        m_error->setText(m_model->errorText());
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it)
        it.value()->setError(m_model->problemText(it.key()));
    for (const FooterText &text : std::as_const(m_footerTexts))
        text.label->setText(t(text.key));
    for (const FooterLink &link : std::as_const(m_footerLinks))
        link.link->setText(link.prefix + t(link.key));
    retranslate();
    // Comes last because the new footer texts can change the widths that decide between row and
    // stack.
    fitFooter();
}

} // namespace orv
