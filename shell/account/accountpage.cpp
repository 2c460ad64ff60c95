/*
 * Provides the common frame of the account screens: title, subtitle, server field, notice, a form
 * column and an optional footer, together with input checking and submitting. A screen binds its
 * inputs and adds a submit button; Enter in an input and a click on the button both reach
 * submit(), which hands over to send(). Work started through run() reports back only while the
 * page still exists. Texts are remembered as catalogue keys, problems or error infos beside the
 * widgets that show them, so that retranslatePage() can produce them again in a new language.
 */
#include "shell/account/accountpage.h"

#include "core/async/detached.h"
#include "core/i18n/i18nprovider.h"
#include "shell/account/accountrules.h"
#include "shell/account/linkbutton.h"
#include "shell/account/serverfield.h"
#include "shell/navigation.h"
#include "shell/shellcontext.h"
#include "shell/ui/alertbox.h"
#include "shell/ui/button.h"
#include "shell/ui/field.h"
#include "shell/ui/rule.h"
#include "shell/ui/theme.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

// The server's own message for a malformed address, so that the catalogue's error rule gives the
// same text for the check made here as for the server's refusal (in English the fixed text of
// the code `email`).
constexpr char16_t kInvalidEmailMessage[] = u"Indirizzo email non valido.";

constexpr int kTitleGap = 6;
// Also used as the space above the footer's rule, so changing it moves both.
constexpr int kHeaderGap = 28;

// Plain text format keeps markup characters in a message literal instead of letting QLabel
// interpret them.
QLabel *plainLabel(QWidget *parent, theme::TextStyle style)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    theme::applyTextStyle(label, style);
    return label;
}

// The parameters are taken by value because the coroutine goes on after the caller has returned;
// references could dangle once it suspends. An exception from the task leaves through co_await, so
// onSuccess is skipped and the awaiter receives the failure. The guard is tested after the wait,
// since the page may have been destroyed meanwhile.
QCoro::Task<void> thenRun(QCoro::Task<void> task, QPointer<QObject> guard,
                          std::function<void()> onSuccess)
{
    co_await std::move(task);
    if (guard && onSuccess)
        onSuccess();
}

} // namespace

AccountPage::AccountPage(ShellContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_title(plainLabel(this, theme::TextStyle::Title))
    , m_subtitle(plainLabel(this, theme::TextStyle::Muted))
    , m_server(new ServerField(context.i18n, context.prefs, context.cache, this))
    , m_notice(new ui::AlertBox(ui::AlertBox::Tone::Success, QString(), this))
    , m_form(new QVBoxLayout)
    , m_error(new ui::AlertBox(ui::AlertBox::Tone::Error, QString(), this))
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

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_title);
    // Both spacers stay when the subtitle is hidden, so the content then begins 6 + 28 = 34 pixels
    // below the title.
    column->addSpacing(kTitleGap);
    column->addWidget(m_subtitle);
    column->addSpacing(kHeaderGap);

    auto *content = new QVBoxLayout;
    content->setSpacing(theme::kSpace4);
    content->addWidget(m_server);
    content->addWidget(m_notice);
    m_form->setSpacing(theme::kSpace4);
    // m_form is created without a parent; adding it here makes it part of the page's layout tree,
    // which then owns it.
    content->addLayout(m_form);
    column->addLayout(content);

    connect(&context.i18n, &I18nProvider::languageChanged, this, &AccountPage::retranslatePage);
}

AccountPage::~AccountPage() = default;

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

// An empty key hides the label. retranslatePage() passes the stored key back in, so visibility
// follows from the key alone and survives a language change.
void AccountPage::setSubtitleKey(const QString &key)
{
    m_subtitleKey = key;
    m_subtitle->setText(key.isEmpty() ? QString() : t(key));
    m_subtitle->setVisible(!key.isEmpty());
}

// The page keeps track of one submit button. A second call would redirect m_submit and
// m_submitKey, and the earlier button would no longer be retranslated or follow setBusy().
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

// Builds the footer on first use and returns the group that is currently being filled. Text, link,
// stretch, link gives two groups: the first holds the text and a link, the second the last link,
// because addFooterStretch() closes the current group.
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
        // The cast holds because the constructor installed a QVBoxLayout as the page's layout.
        static_cast<QVBoxLayout *>(layout())->addWidget(m_footer);
    }
    if (!m_footerGroup) {
        auto *group = new QWidget(m_footer);
        m_footerGroup = new QHBoxLayout(group);
        m_footerGroup->setContentsMargins(0, 0, 0, 0);
        m_footerGroup->setSpacing(theme::kSpace1);
        // A fixed size keeps the group at its size hint, the same width that fitFooter() adds up.
        group->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_footerRow->addWidget(group, 0, Qt::AlignLeft);
    }
    return m_footerGroup;
}

void AccountPage::addFooterText(const QString &key)
{
    QBoxLayout *group = footerGroup();
    auto *text = plainLabel(m_footer, theme::TextStyle::Muted);
    // Without wrapping, the size hint is the width of the whole line, which fitFooter() needs to
    // decide whether the footer fits.
    text->setWordWrap(false);
    text->setText(t(key));
    m_footerTexts.append({text, key});
    group->addWidget(text);
}

LinkButton *AccountPage::addFooterLink(const QString &key, const QString &path,
                                       const QString &name, const QString &prefix)
{
    QBoxLayout *group = footerGroup();
    auto *link = new LinkButton(prefix + t(key), m_footer);
    link->setObjectName(name);
    // The prefix is stored apart from the key because it is not translated; retranslatePage() puts
    // it in front of the new text again.
    m_footerLinks.append({link, key, prefix});
    group->addWidget(link);
    connect(link, &QAbstractButton::clicked, this, [this, path] { go(path); });
    return link;
}

void AccountPage::addFooterStretch()
{
    // Called for its side effect: it makes sure m_footerRow exists before the stretch is added.
    footerGroup();
    m_footerRow->addStretch(1);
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

// A name absent from the navigation state gives an empty string, which setNoticeKey() takes as "no
// notice".
QString AccountPage::navigationValue(const QString &name) const
{
    return m_context.navigation.state().value(name).toString();
}

// At most one of m_errorKey and m_errorInfo is set: this method and showFailure() each clear the
// other's value, so a language change cannot bring back an older error.
void AccountPage::showErrorKey(const QString &key)
{
    m_errorKey = key;
    m_errorInfo.reset();
    m_error->setText(t(key));
    m_error->show();
}

void AccountPage::showFailure(const std::exception_ptr &failure)
{
    m_errorKey.clear();
    // The failure is kept in structured form rather than as text, so that it can be worded again
    // in another language.
    m_errorInfo = ErrorInfo::from(failure);
    m_error->setText(i18n().error(*m_errorInfo));
    m_error->show();
}

void AccountPage::clearError()
{
    m_errorKey.clear();
    m_errorInfo.reset();
    m_error->hide();
    m_error->setText(QString());
}

// Problem::None is stored like any other value; its text is empty, which clears the field's
// message.
void AccountPage::setProblem(ui::Field *field, Problem problem)
{
    m_problems.insert(field, problem);
    field->setError(problemText(problem));
}

// Passwords are taken exactly as typed, so two blanks count as a password, while two blanks in
// another field count as empty. Required wins over InvalidEmail. The result is recorded either
// way, so a passing check also clears an earlier problem.
bool AccountPage::checkInput(ui::Field *field, const QLineEdit *edit, Check check)
{
    const QString text = check == Check::Password ? edit->text() : edit->text().trimmed();
    Problem problem = Problem::None;
    if (text.isEmpty())
        problem = Problem::Required;
    else if (check == Check::Email && !isValidEmail(text))
        problem = Problem::InvalidEmail;
    setProblem(field, problem);
    return problem == Problem::None;
}

// Searches in the order of the bindInput() calls, so the first faulty field on that list gets the
// focus. Hidden fields are passed over because they could not take it. Returns false when nothing
// needed pointing out.
bool AccountPage::pointOutProblem()
{
    for (ui::Field *field : std::as_const(m_fieldOrder)) {
        if (m_problems.value(field, Problem::None) != Problem::None && field->isVisible()) {
            field->control()->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return false;
}

// The order of calls matters: it is the order in which pointOutProblem() looks for a faulty field.
// Editing a field withdraws its message at once; it is checked again only when checkInput() is
// called.
void AccountPage::bindInput(ui::Field *field, QLineEdit *edit)
{
    m_fieldOrder.append(field);
    connect(edit, &QLineEdit::textChanged, this, [this, field] {
        if (m_problems.value(field, Problem::None) != Problem::None)
            setProblem(field, Problem::None);
    });
    connect(edit, &QLineEdit::returnPressed, this, &AccountPage::submit);
}

void AccountPage::submit()
{
    // Enter in an input arrives here whatever state the button is in, so the enabled check has to
    // be repeated for it.
    if (!m_submit || !m_submit->isEnabled())
        return;
    send();
}

void AccountPage::setBusy(bool busy)
{
    if (!m_submit)
        return;
    // Loading must be switched off before refreshSubmit(), which leaves a loading button alone.
    m_submit->setLoading(busy);
    if (!busy)
        refreshSubmit();
}

bool AccountPage::isBusy() const
{
    return m_submit && m_submit->isLoading();
}

void AccountPage::refreshSubmit()
{
    if (m_submit && !m_submit->isLoading())
        m_submit->setEnabled(canSubmit());
}

// The QPointer becomes null when the page is destroyed, and both callbacks are then dropped. They
// may therefore capture the page without checking for it themselves.
void AccountPage::run(QCoro::Task<void> task, std::function<void()> onSuccess,
                      std::function<void(std::exception_ptr)> onFailure)
{
    const QPointer<QObject> guard(this);
    runDetached(thenRun(std::move(task), guard, std::move(onSuccess)),
                [guard, onFailure = std::move(onFailure)](std::exception_ptr failure) {
                    if (guard && onFailure)
                        onFailure(std::move(failure));
                });
}

void AccountPage::go(const QString &address, const QVariantHash &state)
{
    m_context.navigation.go(address, state);
}

void AccountPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first showing sets the focus; showing the page again leaves it where the user put
    // it.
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

// Adds the groups' size hints, the spacing between them and kSpace6 as the least gap between the
// two ends. Groups of 180 and 120 need 300 plus one spacing plus kSpace6; a narrower page stacks
// them. Stretches carry no widget and are not counted.
void AccountPage::fitFooter()
{
    if (!m_footerRow)
        return;
    // Side by side when both ends fit the column, stacked otherwise.
    int needed = 0;
    int items = 0;
    for (int i = 0; i < m_footerRow->count(); ++i) {
        if (QWidget *w = m_footerRow->itemAt(i)->widget()) {
            needed += w->sizeHint().width();
            ++items;
        }
    }
    needed += m_footerRow->spacing() * qMax(0, items - 1) + theme::kSpace6;
    const auto direction = needed > width() ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    if (m_footerRow->direction() != direction)
        m_footerRow->setDirection(direction);
}

QString AccountPage::problemText(Problem problem) const
{
    switch (problem) {
    case Problem::None:
        return {};
    case Problem::Required:
        return t(u"common.required"_s);
    case Problem::InvalidEmail:
        return i18n().error(ErrorInfo::api(u"email"_s, QString::fromUtf16(kInvalidEmailMessage)));
    }
    return {};
}

// Rebuilds each text from its stored key, problem or error info, without changing what is visible.
// The footer is fitted last, after retranslate(), because new texts have new widths.
void AccountPage::retranslatePage()
{
    m_title->setText(t(m_titleKey));
    setSubtitleKey(m_subtitleKey);
    if (m_submit)
        m_submit->setText(t(m_submitKey));
    setNoticeKey(m_noticeKey);
    if (m_errorInfo)
        m_error->setText(i18n().error(*m_errorInfo));
    else if (!m_errorKey.isEmpty())
        m_error->setText(t(m_errorKey));
    for (auto it = m_problems.cbegin(); it != m_problems.cend(); ++it)
        it.key()->setError(problemText(it.value()));
    for (const FooterText &text : std::as_const(m_footerTexts))
        text.label->setText(t(text.key));
    for (const FooterLink &link : std::as_const(m_footerLinks))
        link.link->setText(link.prefix + t(link.key));
    retranslate();
    fitFooter();
}

} // namespace orv
