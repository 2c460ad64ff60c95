#include "shell/signin/passwordfield.h"

#include "core/i18n/i18nprovider.h"
#include "shell/ui/iconbutton.h"
#include "shell/ui/livetexts.h"
#include "shell/ui/theme.h"

using namespace Qt::StringLiterals;

namespace orv {

namespace {

// Space between the button and the input's right edge.
constexpr int kButtonInset = 4;

} // namespace

PasswordField::PasswordField(I18nProvider &i18n, QWidget *parent)
    : QLineEdit(parent)
    , m_i18n(i18n)
    , m_reveal(new ui::IconButton(u"eye"_s, QString(), this))
{
    setEchoMode(QLineEdit::Password);
    m_reveal->setObjectName(u"reveal"_s);
    m_reveal->setButtonSize(ui::IconButton::Size::Small);
    m_reveal->setCursor(Qt::PointingHandCursor);
    // Reached with Tab; a mouse click leaves the focus (and the caret) in the input.
    m_reveal->setFocusPolicy(Qt::TabFocus);
    // Typed characters never run under the button.
    setTextMargins(0, 0, m_reveal->sizeHint().width() + kButtonInset, 0);
    connect(m_reveal, &QAbstractButton::clicked, this, [this] { setRevealed(!isRevealed()); });
    // Drawn now and again in every new language.
    (new ui::LiveTexts(m_i18n, this))->bind(this, u"texts"_s, [this] { refreshButton(); });
}

void PasswordField::setRevealed(bool revealed)
{
    setEchoMode(revealed ? QLineEdit::Normal : QLineEdit::Password);
    refreshButton();
}

void PasswordField::refreshButton()
{
    const bool revealed = isRevealed();
    m_reveal->setIconName(revealed ? u"eye-off"_s : u"eye"_s);
    m_reveal->setLabel(m_i18n.t(revealed ? u"auth.passwordHide"_s : u"auth.passwordShow"_s));
    m_reveal->update();
}

void PasswordField::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    const QSize button = m_reveal->sizeHint();
    m_reveal->setGeometry(width() - button.width() - kButtonInset, (height() - button.height()) / 2,
                          button.width(), button.height());
}

} // namespace orv
