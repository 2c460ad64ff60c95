/*
 * Shows the settings as four cards and turns clicks and typing into calls on a SettingsModel. The
 * model's changed signal leads to render(), which sets the language choice, the check boxes, the
 * permission warning and the connection text from the model. The server text goes the other way:
 * it is read once when its card is built, and after that the field feeds the model. Saving the
 * server can close the page while it runs, so its callbacks do not rely on the widgets still
 * existing. applyWidth() arranges the cards in one or two columns.
 */
#include "account/settings/settingspage.h"

#include "account/accountcard.h"
#include "account/settings/settingsmodel.h"
#include "core/async/detached.h"
#include "core/i18n/i18nprovider.h"
#include "shell/shellcontext.h"
#include "shell/ui/alertbox.h"
#include "shell/ui/button.h"
#include "shell/ui/card.h"
#include "shell/ui/cardheader.h"
#include "shell/ui/checkbox.h"
#include "shell/ui/field.h"
#include "shell/ui/icon.h"
#include "shell/ui/livetexts.h"
#include "shell/ui/pageheader.h"
#include "shell/ui/segmentedcontrol.h"
#include "shell/ui/theme.h"

#include <QtGui/QFontDatabase>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

using namespace Qt::StringLiterals;

namespace orv::account {

namespace {

constexpr int kInputHeight = 40;
constexpr int kRowIcon = 18;

// The positions must match the segments added in buildLanguageCard(): an index is turned into a
// code there, and a code into an index in render().
const QStringList kLanguages{u"it"_s, u"en"_s};

} // namespace

SettingsPage::SettingsPage(ScreenContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_model(std::make_unique<SettingsModel>(context))
    , m_texts(new ui::LiveTexts(context.i18n, this))
{
    setObjectName(u"settings-page"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::kSpace5);

    m_header = new ui::PageHeader({}, {}, this);
    m_texts->bind(m_header, u"title"_s,
                  [this] { m_header->setTitle(m_context.i18n.t(u"settings.title"_s)); });
    column->addWidget(m_header);

    m_grid = new QGridLayout;
    m_grid->setHorizontalSpacing(theme::kSpace5);
    m_grid->setVerticalSpacing(theme::kSpace5);
    // A braced list is evaluated from left to right, so this is both the build order and the order
    // in the grid. The about card must stay last: it sets m_realtime, which opens the guard in
    // render(), and by then the check boxes and the warning that render() uses exist.
    m_cards = {buildLanguageCard(), buildNotificationsCard(), buildServerCard(), buildAboutCard()};
    column->addLayout(m_grid);
    column->addStretch(1);

    connect(m_model.get(), &SettingsModel::changed, this, &SettingsPage::render);
    // The cards join the grid here, not when they are built.
    applyWidth();
    render();
}

SettingsPage::~SettingsPage() = default;

QWidget *SettingsPage::buildLanguageCard()
{
    SectionCard section = makeSectionCard(u"settings-language-card"_s, u"globe"_s, this);
    m_texts->bind(section.header, u"title"_s, [this, header = section.header] {
        header->setTitle(m_context.i18n.t(u"settings.appearance"_s));
    });
    m_language = new ui::SegmentedControl;
    m_language->setObjectName(u"settings-language"_s);
    // The names of the languages read the same in either language.
    m_language->addSegment(u"Italiano"_s, u"it"_s);
    m_language->addSegment(u"English"_s, u"en"_s);
    m_language->setFullWidth(true);
    auto *field = new ui::Field({}, m_language, section.card);
    m_texts->bind(field, u"label"_s,
                  [this, field] { field->setLabel(m_context.i18n.t(u"settings.language"_s)); });
    section.content->addWidget(field);
    connect(m_language, &ui::SegmentedControl::currentChanged, this, [this](int index) {
        // Leaves out -1, the index render() sets when the language is not in kLanguages.
        if (index >= 0 && index < kLanguages.size())
            m_model->setLanguage(kLanguages.at(index));
    });
    section.content->addStretch(1);
    return section.card;
}

QWidget *SettingsPage::buildNotificationsCard()
{
    SectionCard section = makeSectionCard(u"settings-notifications-card"_s, u"bell"_s, this);
    m_texts->bind(section.header, u"title"_s, [this, header = section.header] {
        header->setTitle(m_context.i18n.t(u"settings.notifications"_s));
    });
    m_notifications = new ui::CheckBox({}, section.card);
    m_notifications->setObjectName(u"settings-system-notifications"_s);
    m_texts->text(m_notifications, u"settings.systemNotifications"_s);
    // The box shows what the model decides (a refused permission leaves it clear), so a click
    // asks the model and the redraw sets the box.
    connect(m_notifications, &QAbstractButton::clicked, this, [this](bool on) {
        // Qt has already toggled the box when clicked arrives, so render() first puts it back to
        // the model's state, while on keeps the new value. With permission "default", a click
        // ticks the box, render() clears it, and it is ticked again only once the permission is
        // granted and the preference set. setChecked() does not emit clicked, so this does not
        // loop.
        render();
        runDetached(m_model->setNotifications(on));
    });
    section.content->addWidget(m_notifications);

    m_sound = new ui::CheckBox({}, section.card);
    m_sound->setObjectName(u"settings-sound"_s);
    m_texts->text(m_sound, u"settings.sound"_s);
    // No permission is involved, so the box may keep the state the click gave it while the model
    // stores the preference.
    connect(m_sound, &QAbstractButton::clicked, this, [this](bool on) { m_model->setSound(on); });
    section.content->addWidget(m_sound);

    // The binding sets only the wording; render() decides whether the warning is visible.
    m_denied = new ui::AlertBox(ui::AlertBox::Tone::Warning, {}, section.card);
    m_denied->setObjectName(u"settings-permission-denied"_s);
    m_texts->bind(m_denied, u"text"_s,
                  [this] { m_denied->setText(m_context.i18n.t(u"settings.permissionDenied"_s)); });
    section.content->addWidget(m_denied);

    m_test = new ui::Button({}, ui::Button::Variant::Secondary, section.card);
    m_test->setObjectName(u"settings-test"_s);
    m_test->setButtonSize(ui::Button::Size::Small);
    m_test->setIconName(u"bell-ringing"_s);
    m_texts->text(m_test, u"settings.test"_s);
    connect(m_test, &QPushButton::clicked, m_model.get(), &SettingsModel::test);
    auto *row = new QHBoxLayout;
    row->addWidget(m_test);
    row->addStretch(1);
    section.content->addLayout(row);
    section.content->addStretch(1);
    return section.card;
}

QWidget *SettingsPage::buildServerCard()
{
    SectionCard section = makeSectionCard(u"settings-server-card"_s, u"server"_s, this);
    m_texts->bind(section.header, u"texts"_s, [this, header = section.header] {
        header->setTitle(m_context.i18n.t(u"settings.server"_s));
        header->setSubtitle(m_context.i18n.t(u"settings.serverHint"_s));
    });
    // Made inside the card before the button, so Tab reaches the field first.
    m_server = new QLineEdit(section.card);
    m_server->setObjectName(u"settings-server"_s);
    m_server->setPlaceholderText(u"https://"_s);
    m_server->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    m_server->setMinimumHeight(kInputHeight);
    m_server->setText(m_model->serverText());
    m_texts->accessibleName(m_server, u"settings.server"_s);
    // The model gets the text at each edit by the user, so saveServer() on the model needs no
    // argument. textEdited ignores setText(), so the initial text above is not sent back.
    connect(m_server, &QLineEdit::textEdited, m_model.get(), &SettingsModel::setServerText);
    connect(m_server, &QLineEdit::returnPressed, this, &SettingsPage::saveServer);

    m_save = new ui::Button({}, ui::Button::Variant::Primary, section.card);
    m_save->setObjectName(u"settings-server-save"_s);
    m_texts->text(m_save, u"common.save"_s);
    connect(m_save, &QPushButton::clicked, this, &SettingsPage::saveServer);
    auto *row = new QHBoxLayout;
    row->setSpacing(theme::kSpace3);
    row->addWidget(m_server, 1);
    row->addWidget(m_save);
    section.content->addLayout(row);
    section.content->addStretch(1);
    return section.card;
}

QWidget *SettingsPage::buildAboutCard()
{
    SectionCard section = makeSectionCard(u"settings-about-card"_s, u"info"_s, this);
    m_texts->bind(section.header, u"title"_s, [this, header = section.header] {
        header->setTitle(m_context.i18n.t(u"settings.about"_s));
    });

    auto *product = new QHBoxLayout;
    product->setSpacing(theme::kSpace3);
    auto *name = new QLabel(u"Orvanta Global"_s, section.card);
    name->setTextFormat(Qt::PlainText);
    theme::applyTextStyle(name, theme::TextStyle::Body);
    name->setFont(theme::font(theme::kFontBody, QFont::DemiBold));
    m_version = new QLabel(section.card);
    m_version->setObjectName(u"settings-version"_s);
    m_version->setTextFormat(Qt::PlainText);
    theme::applyTextStyle(m_version, theme::TextStyle::Muted);
    // Takes the system's fixed-width family and changes only its size, to fit the small text
    // beside it.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPixelSize(theme::kFontSmall);
    m_version->setFont(fixed);
    // The number is constant, but the wording around it is translated, so it is set through a
    // binding too.
    m_texts->bind(m_version, u"text"_s, [this] {
        m_version->setText(m_context.i18n.t(u"settings.version"_s,
                                            {{u"version"_s, SettingsModel::kVersion.toString()}}));
    });
    product->addWidget(name);
    product->addStretch(1);
    product->addWidget(m_version);
    section.content->addLayout(product);

    auto *live = new QHBoxLayout;
    live->setSpacing(theme::kSpace2);
    auto *icon = new QLabel(section.card);
    icon->setPixmap(ui::Icon::pixmap(u"activity"_s, kRowIcon, theme::colour(theme::kTextMuted),
                                     devicePixelRatioF()));
    icon->setFixedSize(kRowIcon, kRowIcon);
    auto *caption = new QLabel(section.card);
    caption->setTextFormat(Qt::PlainText);
    theme::applyTextStyle(caption, theme::TextStyle::Secondary);
    m_texts->text(caption, u"settings.realtime"_s);
    m_realtime = new QLabel(section.card);
    m_realtime->setObjectName(u"settings-realtime"_s);
    m_realtime->setTextFormat(Qt::PlainText);
    m_realtime->setWordWrap(true);
    m_realtime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // This text depends on the connection as well as the language, so the binding runs the full
    // redraw instead of setting a text of its own.
    m_texts->bind(m_realtime, u"text"_s, [this] { render(); });
    live->addWidget(icon);
    live->addWidget(caption);
    live->addWidget(m_realtime, 1);
    section.content->addLayout(live);
    section.content->addStretch(1);
    return section.card;
}

// Copies the model's state to the widgets and changes nothing in the model. It returns early while
// the first or the last card is still missing. The server field is left out, so a redraw cannot
// overwrite an address being typed.
void SettingsPage::render()
{
    if (!m_realtime || !m_language)
        return;
    const SettingsModel &model = *m_model;
    const int language = int(kLanguages.indexOf(model.language()));
    if (m_language->currentIndex() != language) {
        // Without the blocker, currentChanged would report this redraw as a choice by the user and
        // call setLanguage().
        const QSignalBlocker quiet(m_language);
        m_language->setCurrentIndex(language);
    }
    m_notifications->setChecked(model.notificationsTicked());
    // Disabled only for the permission "unsupported". With "denied" or "default" the box stays
    // usable, so a click can ask again.
    m_notifications->setEnabled(model.notificationsAvailable());
    m_sound->setChecked(model.sound());
    m_denied->setVisible(model.permissionDenied());

    const bool connected = model.connected();
    m_realtime->setText(
        m_context.i18n.t(connected ? u"settings.realtimeOn"_s : u"settings.realtimeOff"_s));
    // The muted style goes on first and the success colour over it, and only while connected.
    theme::applyTextStyle(m_realtime, theme::TextStyle::Muted);
    if (connected)
        theme::setTextColour(m_realtime, theme::kSuccess);
}

// Runs the model's save and shows the button as loading until it ends. The outcome itself is not
// used here: the model reports an invalid address and asks for the confirmation.
void SettingsPage::saveServer()
{
    // Set before the task starts, because an invalid or unchanged address ends it without waiting
    // for anything. Set afterwards, it could come after the callback and leave the button loading.
    m_save->setLoading(true);
    // Signing out can destroy the page before the task ends. The QPointer then reads as null and
    // the callbacks skip the button.
    QPointer<ui::Button> save(m_save);
    runDetached(
        m_model->saveServer(), this,
        [save](SettingsModel::ServerOutcome) {
            if (save)
                save->setLoading(false);
        },
        [save](std::exception_ptr) {
            // A failure also ends the loading state, so the button does not stay busy after an
            // exception.
            if (save)
                save->setLoading(false);
        });
}

// Arranges the cards again when the window crosses the narrow limit, and on the first call, which
// m_placed lets through even if the window is narrow.
void SettingsPage::applyWidth()
{
    const int width = window() ? window()->width() : this->width();
    const bool wide = !theme::isNarrow(width);
    if (m_placed && wide == m_wide)
        return;
    m_placed = true;
    m_wide = wide;
    // The cards leave their old cells first, so none is listed in the grid twice; removeWidget()
    // does not delete them.
    for (QWidget *card : std::as_const(m_cards))
        m_grid->removeWidget(card);
    for (int i = 0; i < m_cards.size(); ++i) {
        // Wide, the cards fill row by row: index 2 goes to row 1, column 0 and index 3 to row 1,
        // column 1. Narrow, index 3 goes to row 3, column 0.
        if (wide)
            m_grid->addWidget(m_cards.at(i), i / 2, i % 2);
        else
            m_grid->addWidget(m_cards.at(i), i, 0);
    }
    m_grid->setColumnStretch(0, 1);
    // The second column gets no stretch when narrow, so it takes no width while empty.
    m_grid->setColumnStretch(1, wide ? 1 : 0);
}

void SettingsPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The width is read after the base class has handled the event; most calls end at the early
    // return in applyWidth() when a window is dragged within one width class.
    applyWidth();
}

} // namespace orv::account
