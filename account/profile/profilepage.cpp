/*
 * Draws the profile screen from a ProfileModel and passes what the user types or clicks back to
 * that model. The constructor builds the three cards, then connects the model's changed signal to
 * render(), and then does the first layout and draw. render() compares the model with what was
 * last placed or shown, so the form grid and the session rows are rebuilt only when they differ.
 * Fixed labels go through LiveTexts bindings, which fetch them in the interface language. Resizing
 * takes a separate path, through applyWidth() to placeFields().
 */
#include "account/profile/profilepage.h"

#include "account/accountcard.h"
#include "core/async/detached.h"
#include "core/i18n/formatting.h"
#include "core/i18n/i18nprovider.h"
#include "shell/shellcontext.h"
#include "shell/ui/alertbox.h"
#include "shell/ui/button.h"
#include "shell/ui/card.h"
#include "shell/ui/cardheader.h"
#include "shell/ui/field.h"
#include "shell/ui/icon.h"
#include "shell/ui/livetexts.h"
#include "shell/ui/pageheader.h"
#include "shell/ui/segmentedcontrol.h"
#include "shell/ui/skeleton.h"
#include "shell/ui/statusbadge.h"
#include "shell/ui/theme.h"
#include "shell/ui/wraplabel.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

using namespace Qt::StringLiterals;

namespace orv::account {

namespace {

constexpr int kInputHeight = 40;
constexpr int kRowIcon = 18;

// parent must not be null, since its device pixel ratio is used for drawing the pixmap. The fixed
// size keeps the label at kRowIcon whatever the texts beside it need.
QLabel *iconLabel(const QString &name, QRgb colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(
        ui::Icon::pixmap(name, kRowIcon, theme::colour(colour), parent->devicePixelRatioF()));
    label->setFixedSize(kRowIcon, kRowIcon);
    return label;
}

} // namespace

ProfilePage::ProfilePage(ScreenContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_model(std::make_unique<ProfileModel>(context))
    , m_texts(new ui::LiveTexts(context.i18n, this))
{
    setObjectName(u"profile-page"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::kSpace5);

    m_header = new ui::PageHeader({}, {}, this);
    m_texts->bind(m_header, u"title"_s,
                  [this] { m_header->setTitle(m_context.i18n.t(u"profile.title"_s)); });
    column->addWidget(m_header);

    m_left = new QWidget(this);
    auto *left = new QVBoxLayout(m_left);
    left->setContentsMargins(0, 0, 0, 0);
    // The billing card comes first because it makes m_form, m_error and m_save, which render()
    // uses without a null check.
    left->addWidget(buildBillingCard());
    left->addStretch(1);
    m_right = new QWidget(this);
    auto *right = new QVBoxLayout(m_right);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(theme::kSpace5);
    right->addWidget(buildWalletCard());
    right->addWidget(buildSecurityCard());
    right->addStretch(1);

    m_columns = new QBoxLayout(QBoxLayout::LeftToRight);
    m_columns->setSpacing(theme::kSpace5);
    m_columns->addWidget(m_left, 3);
    m_columns->addWidget(m_right, 2);
    column->addLayout(m_columns);
    column->addStretch(1);

    connect(m_model.get(), &ProfileModel::changed, this, &ProfilePage::render);
    m_texts->bind(this, u"sessions"_s, [this] {
        // The rows carry formatted dates: drawn again in the new language.
        m_sessionsShown = false;
        renderSessions();
    });
    // applyWidth() comes before render(): it settles m_wide and fills the form grid, so render()
    // finds the fields already placed.
    applyWidth();
    render();
}

ProfilePage::~ProfilePage() = default;

QWidget *ProfilePage::buildBillingCard()
{
    SectionCard section = makeSectionCard(u"profile-billing"_s, u"file-text"_s, this);
    // section is a local struct, so the binding copies the header pointer out of it instead of
    // referring to the struct.
    m_texts->bind(section.header, u"title"_s, [this, header = section.header] {
        header->setTitle(m_context.i18n.t(u"profile.billing"_s));
    });

    m_type = new ui::SegmentedControl;
    m_type->setObjectName(u"profile-type"_s);
    // The order is a contract: index 0 is individual and 1 is company in the labels, the start
    // value and the currentChanged handler. The labels are empty here and come from the binding.
    m_type->addSegment({}, u"individual"_s);
    m_type->addSegment({}, u"company"_s);
    m_texts->bind(m_type, u"labels"_s, [this] {
        m_type->setSegmentLabel(0, m_context.i18n.t(u"profile.individual"_s));
        m_type->setSegmentLabel(1, m_context.i18n.t(u"profile.company"_s));
    });
    // Set before currentChanged is connected, so showing the model's type is not written back as a
    // choice. A type other than kCompany selects index 0.
    m_type->setCurrentIndex(m_model->customerType() == ProfileModel::kCompany ? 1 : 0);
    connect(m_type, &ui::SegmentedControl::currentChanged, this, [this](int index) {
        m_model->setCustomerType(index == 1 ? ProfileModel::kCompany.toString()
                                            : ProfileModel::kIndividual.toString());
    });
    auto *typeField = new ui::Field({}, m_type, section.card);
    typeField->setObjectName(u"profile-field-type"_s);
    m_texts->bind(typeField, u"label"_s, [this, typeField] {
        typeField->setLabel(m_context.i18n.t(u"profile.customerType"_s));
    });
    auto *typeRow = new QHBoxLayout;
    typeRow->addWidget(typeField);
    typeRow->addStretch(1);
    section.content->addLayout(typeRow);

    // The grid stays empty in this method. placeFields() puts the fields in it, which is why
    // render() also tests its count.
    m_form = new QGridLayout;
    m_form->setHorizontalSpacing(theme::kSpace4);
    m_form->setVerticalSpacing(theme::kSpace3);
    // Widgets are made for the Italian-only rules as well. placeFields() hides those when they do
    // not apply instead of destroying them, so their text survives a switch.
    for (const BillingField &rule : ProfileModel::fields()) {
        auto *edit = new QLineEdit;
        edit->setObjectName(u"profile-"_s + rule.name);
        edit->setMaxLength(rule.limit);
        edit->setMinimumHeight(kInputHeight);
        edit->setText(m_model->value(rule.name));
        // The first match wins, so an email or phone rule keeps its own hint even if it is also
        // upperCase. Hints steer input methods such as on-screen keyboards; they do not change the
        // text themselves.
        if (rule.name == u"email"_s || rule.name == u"pec"_s)
            edit->setInputMethodHints(Qt::ImhEmailCharactersOnly);
        else if (rule.name == u"phone"_s)
            edit->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        else if (rule.upperCase)
            edit->setInputMethodHints(Qt::ImhUppercaseOnly);
        // textEdited fires for the user's edits and not for setText(), so writing the stored form
        // back below does not call this handler again. The name is copied because rule is a loop
        // reference.
        connect(edit, &QLineEdit::textEdited, this,
                [this, edit, name = rule.name](const QString &text) {
                    const QString stored = m_model->setValue(name, text);
                    if (stored != text) {
                        // Capitals at once, where the user is typing.
                        const int cursor = edit->cursorPosition();
                        // setText() moves the cursor to the end, so its position is read before
                        // and restored after. With the cursor at 2 in "abcd" and "ABCD" stored, it
                        // returns to 2. With the cursor at 5 and only 3 characters stored, qMin
                        // puts it at 3.
                        edit->setText(stored);
                        edit->setCursorPosition(qMin(cursor, int(stored.size())));
                    }
                });
        auto *field = new ui::Field({}, edit, section.card);
        field->setObjectName(u"profile-field-"_s + rule.name);
        m_texts->bind(field, u"label"_s, [this, field, key = rule.labelKey] {
            field->setLabel(m_context.i18n.t(key));
        });
        // Both hashes use the plain rule name as key, without the "profile-" prefix of the object
        // names.
        m_edits.insert(rule.name, edit);
        m_fields.insert(rule.name, field);
    }
    section.content->addLayout(m_form);

    auto *note = new ui::WrapLabel(section.card);
    note->setObjectName(u"profile-foreign"_s);
    note->setTextFormat(Qt::PlainText);
    theme::applyTextStyle(note, theme::TextStyle::Caption);
    m_texts->text(note, u"profile.foreign"_s);
    section.content->addWidget(note);

    // Starts without text; render() fills it from the model and hides it while there is no error.
    m_error = new ui::AlertBox(ui::AlertBox::Tone::Error, {}, section.card);
    m_error->setObjectName(u"profile-error"_s);
    section.content->addWidget(m_error);

    m_save = new ui::Button({}, ui::Button::Variant::Primary, section.card);
    m_save->setObjectName(u"profile-save"_s);
    m_save->setSubmit(true);
    m_texts->text(m_save, u"common.save"_s);
    // The click does not wait for the save. render() shows its progress and outcome from
    // isSaving() and errorText().
    connect(m_save, &QPushButton::clicked, this, [this] { runDetached(m_model->save()); });
    // Enter clicks the button instead of calling save(), so it does nothing while the button is
    // disabled. This needs m_edits filled and m_save made, hence its place after both.
    for (QLineEdit *edit : std::as_const(m_edits))
        connect(edit, &QLineEdit::returnPressed, m_save, &QPushButton::click);
    auto *saveRow = new QHBoxLayout;
    saveRow->addStretch(1);
    saveRow->addWidget(m_save);
    section.content->addLayout(saveRow);
    return section.card;
}

QWidget *ProfilePage::buildWalletCard()
{
    SectionCard section = makeSectionCard(u"profile-wallet"_s, u"wallet"_s, this);
    m_texts->bind(section.header, u"title"_s, [this, header = section.header] {
        header->setTitle(m_context.i18n.t(u"profile.wallet"_s));
    });
    auto *badges = new QHBoxLayout;
    badges->setSpacing(theme::kSpace2);
    m_walletBadge = new ui::StatusBadge({}, theme::Tone::Cyan, section.card);
    m_walletBadge->setObjectName(u"profile-wallet-kind"_s);
    m_tierBadge = new ui::StatusBadge({}, theme::Tone::Slate, section.card);
    m_tierBadge->setObjectName(u"profile-tier"_s);
    badges->addWidget(m_walletBadge);
    badges->addWidget(m_tierBadge);
    badges->addStretch(1);
    section.content->addLayout(badges);
    // The badge text depends on the language and on the wallet kind, so the binding reuses
    // render(). m_sessionRows is still null here, so a call during binding returns at the guard.
    m_texts->bind(m_walletBadge, u"text"_s, [this] { render(); });
    return section.card;
}

QWidget *ProfilePage::buildSecurityCard()
{
    SectionCard section = makeSectionCard(u"profile-security"_s, u"lock"_s, this);
    m_texts->bind(section.header, u"title"_s, [this, header = section.header] {
        header->setTitle(m_context.i18n.t(u"profile.security"_s));
    });
    auto *sessions = new QLabel(section.card);
    sessions->setTextFormat(Qt::PlainText);
    theme::applyTextStyle(sessions, theme::TextStyle::Secondary);
    sessions->setFont(theme::font(theme::kFontSmall, QFont::DemiBold));
    m_texts->text(sessions, u"profile.sessions"_s);
    section.content->addWidget(sessions);

    m_sessionsLoading = new QWidget(section.card);
    m_sessionsLoading->setObjectName(u"profile-sessions-loading"_s);
    auto *loading = new QVBoxLayout(m_sessionsLoading);
    loading->setContentsMargins(0, 0, 0, 0);
    loading->setSpacing(theme::kSpace2);
    for (int i = 0; i < 2; ++i)
        loading->addWidget(new ui::Skeleton(44, m_sessionsLoading));
    section.content->addWidget(m_sessionsLoading);

    // Setting m_sessionRows opens the guards in render() and renderSessions(). m_sessionsLoading,
    // which is used there unchecked, must therefore exist before it.
    m_sessionRows = new QVBoxLayout;
    m_sessionRows->setSpacing(theme::kSpace2);
    // The empty layout holds its place above the password box, so rows added later appear there.
    section.content->addLayout(m_sessionRows);

    auto *box = new ui::Card(section.card);
    box->setObjectName(u"profile-change-password"_s);
    box->setSurface(ui::Card::Surface::Raised);
    auto *boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(theme::kSpace4, theme::kSpace4, theme::kSpace4, theme::kSpace4);
    boxColumn->setSpacing(theme::kSpace2);
    auto *title = new QLabel(box);
    title->setTextFormat(Qt::PlainText);
    theme::applyTextStyle(title, theme::TextStyle::Body);
    title->setFont(theme::font(theme::kFontBody, QFont::DemiBold));
    m_texts->text(title, u"profile.changePassword"_s);
    auto *text = new ui::WrapLabel(box);
    text->setTextFormat(Qt::PlainText);
    theme::applyTextStyle(text, theme::TextStyle::Muted);
    m_texts->text(text, u"profile.changePasswordText"_s);
    m_changePassword = new ui::Button({}, ui::Button::Variant::Secondary, box);
    m_changePassword->setObjectName(u"profile-send-code"_s);
    m_changePassword->setButtonSize(ui::Button::Size::Small);
    m_changePassword->setIconName(u"key"_s);
    m_texts->text(m_changePassword, u"auth.sendCode"_s);
    connect(m_changePassword, &QPushButton::clicked, this,
            [this] { runDetached(m_model->changePassword()); });
    boxColumn->addWidget(title);
    boxColumn->addWidget(text);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(m_changePassword);
    buttonRow->addStretch(1);
    boxColumn->addLayout(buttonRow);
    section.content->addSpacing(theme::kSpace2);
    section.content->addWidget(box);
    return section.card;
}

// Brings the widgets in line with the model, and returns early until the wallet and security cards
// exist. It leaves the customer type and the line edits alone, so a redraw does not disturb what
// is being typed.
void ProfilePage::render()
{
    if (!m_walletBadge || !m_sessionRows)
        return;
    const ProfileModel &model = *m_model;
    const I18nProvider &i18n = m_context.i18n;
    m_header->setSubtitle(model.email());

    // The form is placed again only when the Italian fields come or go, or while the grid is
    // empty. Other changes leave the layout as it is.
    if (m_italyPlaced != model.italyShown() || !m_form->count())
        placeFields();
    m_error->setText(model.errorText());
    m_error->setVisible(!model.errorText().isEmpty());
    if (m_save->isLoading() != model.isSaving())
        m_save->setLoading(model.isSaving());

    // Any kind other than Eur is labelled as credits.
    m_walletBadge->setText(i18n.t(model.walletKind() == WalletKind::Eur
                                      ? u"profile.walletEur"_s
                                      : u"profile.walletCredits"_s));
    // An empty tier hides the badge instead of leaving a blank one.
    const QString tier = model.tierText();
    m_tierBadge->setText(tier);
    m_tierBadge->setVisible(!tier.isEmpty());
    renderSessions();
}

// Rebuilds the rows from scratch when the list differs from the one last drawn or when
// m_sessionsShown was cleared. The loading placeholder is updated before that test, since loading
// can end with the same list.
void ProfilePage::renderSessions()
{
    if (!m_sessionRows)
        return;
    m_sessionsLoading->setVisible(m_model->sessionsLoading());
    const QList<SessionRecord> sessions = m_model->sessions();
    // The flag tells "nothing drawn yet" from "an empty list was drawn". Comparing lists alone
    // would also miss a language change, where the records are equal but their texts are out of
    // date.
    if (m_sessionsShown && sessions == m_shownSessions)
        return;
    m_sessionsShown = true;
    m_shownSessions = sessions;
    // takeAt() hands over the layout item, so it is deleted here, which does not delete the row
    // widget. The row goes through deleteLater() because this redraw may be running inside a click
    // on its own revoke button; hide() takes it off the screen meanwhile.
    while (QLayoutItem *item = m_sessionRows->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const I18nProvider &i18n = m_context.i18n;
    for (const SessionRecord &session : sessions) {
        auto *row = new QWidget;
        row->setObjectName(u"profile-session"_s);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, theme::kSpace1, 0, theme::kSpace1);
        line->setSpacing(theme::kSpace3);
        line->addWidget(iconLabel(u"monitor"_s, theme::kTextMuted, row), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *created = new ui::WrapLabel(row);
        created->setTextFormat(Qt::PlainText);
        theme::applyTextStyle(created, theme::TextStyle::Body);
        created->setText(i18n.t(u"profile.sessionCreated"_s,
                                {{u"date"_s, formatDateTime(session.createdAt, i18n.language())}}));
        auto *expires = new ui::WrapLabel(row);
        expires->setTextFormat(Qt::PlainText);
        theme::applyTextStyle(expires, theme::TextStyle::Caption);
        expires->setText(i18n.t(u"profile.sessionExpires"_s,
                                {{u"date"_s, formatDateTime(session.expiresAt, i18n.language())}}));
        texts->addWidget(created);
        texts->addWidget(expires);
        // The stretch gives the texts the spare width, which pushes the revoke button to the far
        // edge.
        line->addLayout(texts, 1);
        auto *revoke = new ui::Button(i18n.t(u"profile.revoke"_s), ui::Button::Variant::Ghost, row);
        revoke->setObjectName(u"profile-revoke"_s);
        revoke->setButtonSize(ui::Button::Size::Small);
        // The id is copied into the handler, since session refers to a local list that is gone
        // once this method returns.
        connect(revoke, &QPushButton::clicked, this,
                [this, id = session.id] { runDetached(m_model->revoke(id)); });
        line->addWidget(revoke, 0, Qt::AlignVCenter);
        m_sessionRows->addWidget(row);
    }
}

// Lists the buttons in row order, which is the model's session order. Replaced rows have left the
// layout, so their buttons are not found even before deleteLater() has taken effect.
QList<ui::Button *> ProfilePage::revokeButtons() const
{
    QList<ui::Button *> buttons;
    for (int i = 0; i < m_sessionRows->count(); ++i) {
        if (QWidget *row = m_sessionRows->itemAt(i)->widget())
            buttons << row->findChild<ui::Button *>(u"profile-revoke"_s);
    }
    return buttons;
}

// Fills the grid again in the order of ProfileModel::fields(). With two columns and rules A
// (half), B (full row) and C (half), A goes to row 0, column 0. B finds column at 1, so it moves
// to row 1 and spans both columns, and C starts row 2.
void ProfilePage::placeFields()
{
    const bool italy = m_model->italyShown();
    m_italyPlaced = italy;
    // removeWidget() takes the field out of the grid but keeps the widget and its text alive. On
    // the first call there is nothing to remove, which Qt accepts.
    for (ui::Field *field : std::as_const(m_fields))
        m_form->removeWidget(field);
    const int columns = m_wide ? 2 : 1;
    int row = 0;
    int column = 0;
    for (const BillingField &rule : ProfileModel::fields()) {
        ui::Field *field = m_fields.value(rule.name);
        // A hidden field is skipped before it takes a cell, so the fields after it close up
        // without a gap.
        const bool shown = !rule.italyOnly || italy;
        field->setVisible(shown);
        if (!shown)
            continue;
        if (rule.fullRow || columns == 1) {
            // A half-filled row is closed first, or the full-width field would cover the one in
            // column 0. With a single column, column stays 0 and fields simply take the next row.
            if (column != 0)
                ++row;
            m_form->addWidget(field, row, 0, 1, columns);
            ++row;
            column = 0;
            continue;
        }
        m_form->addWidget(field, row, column);
        // Reached with two columns only: after column 0 comes column 1, and after column 1 column
        // 0 of the next row.
        if (++column == columns) {
            column = 0;
            ++row;
        }
    }
    m_form->setColumnStretch(0, 1);
    // The grid keeps column 1 after a switch to one column, so its stretch goes to 0; otherwise
    // the empty column would still take width.
    m_form->setColumnStretch(1, columns == 2 ? 1 : 0);
}

// Judges the width of the whole window, not of the page, and acts on the first call and when the
// window turns from wide to narrow or back.
void ProfilePage::applyWidth()
{
    const int width = window() ? window()->width() : this->width();
    const bool wide = !theme::isNarrow(width);
    // m_wide starts false, which equals narrow, so m_placed is what lets the first call through in
    // a narrow window.
    if (m_placed && wide == m_wide)
        return;
    m_placed = true;
    m_wide = wide;
    m_columns->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // The 3:2 split is meant for widths. In a top-to-bottom layout the same factors would share
    // out height, so they are cleared.
    m_columns->setStretch(0, wide ? 3 : 0);
    m_columns->setStretch(1, wide ? 2 : 0);
    // Must follow the assignment of m_wide, from which placeFields() takes its column count.
    placeFields();
}

void ProfilePage::resizeEvent(QResizeEvent *event)
{
    // Resizes come in quick succession while a window is dragged; applyWidth() returns early
    // unless the narrow limit is crossed.
    QWidget::resizeEvent(event);
    applyWidth();
}

} // namespace orv::account
