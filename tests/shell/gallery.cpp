/*
 * Builds two pages of sample widgets, one with the shared elements and one with a dialog on top.
 * Each section function makes a fresh card through section(), fills the column it gets back,
 * mostly by way of flowRow() and button(), and returns the card. The two public builders start
 * from page() and put the cards into layouts. Widgets are created without a parent and get one
 * when they enter a layout that belongs to a widget, so the returned root ends up owning the whole
 * tree. Nothing is kept between calls.
 */
#include "tests/shell/gallery.h"

#include "tests/shell/flowlayout.h"

#include "shell/ui/alertbox.h"
#include "shell/ui/button.h"
#include "shell/ui/card.h"
#include "shell/ui/cardheader.h"
#include "shell/ui/checkbox.h"
#include "shell/ui/emptystate.h"
#include "shell/ui/field.h"
#include "shell/ui/icon.h"
#include "shell/ui/iconbutton.h"
#include "shell/ui/loadingpanel.h"
#include "shell/ui/modal.h"
#include "shell/ui/pageheader.h"
#include "shell/ui/progressbar.h"
#include "shell/ui/segmentedcontrol.h"
#include "shell/ui/skeleton.h"
#include "shell/ui/statusbadge.h"
#include "shell/ui/tabs.h"
#include "shell/ui/theme.h"
#include "shell/ui/toggle.h"

#include <QtCore/QDir>
#include <QtCore/QTimer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>

using namespace Qt::StringLiterals;

namespace orv::test {

namespace {

using ui::Button;

// Used for the percentages and the icon names. Plain text format keeps a file name from being read
// as rich text.
QLabel *caption(const QString &text)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    theme::applyTextStyle(label, theme::TextStyle::Caption);
    return label;
}

// A card with a header; returns the card and the column to fill.
QVBoxLayout *section(QWidget *&card, const QString &title, const QString &subtitle,
                     const QString &iconName)
{
    // The layout is constructed on the card, so the header and whatever a caller adds to the
    // column later become children of the card.
    auto *c = new ui::Card;
    auto *column = new QVBoxLayout(c);
    column->setContentsMargins(ui::Card::kPadding, ui::Card::kPadding, ui::Card::kPadding,
                               ui::Card::kPadding);
    column->setSpacing(theme::kSpace4);
    auto *header = new ui::CardHeader(title, subtitle);
    header->setIconName(iconName);
    column->addWidget(header);
    // Two results are needed: callers fill the column but hand the card to the page. The card
    // therefore goes out through the reference parameter.
    card = c;
    return column;
}

// Adds a wrapping row to a column. The holder widget owns the FlowLayout and passes its
// height-for-width on to the column, so the row grows taller when the card gets narrower. The
// returned pointer is only for adding widgets and must not be deleted.
FlowLayout *flowRow(QVBoxLayout *column)
{
    auto *holder = new QWidget;
    auto *flow = new FlowLayout(holder);
    column->addWidget(holder);
    return flow;
}

// Shorthand for the sample buttons. An empty icon name is passed on as it is, which is how the
// buttons without an icon are made.
Button *button(const QString &text, Button::Variant variant, const QString &icon = {},
               Button::Size size = Button::Size::Medium)
{
    auto *b = new Button(text, variant);
    b->setIconName(icon);
    b->setButtonSize(size);
    return b;
}

// Three wrapping rows, for variants, sizes and states, and then one button across the full width
// of the card.
QWidget *buttons()
{
    QWidget *card = nullptr;
    QVBoxLayout *column =
        section(card, u"Buttons"_s, u"Five variants, three sizes, busy and disabled"_s, u"chip"_s);
    // addWidget comes from QLayout: it makes the button a child of the holder and then calls
    // FlowLayout::addItem, so the buttons appear in the order they are added.
    FlowLayout *variants = flowRow(column);
    variants->addWidget(button(u"New request"_s, Button::Variant::Primary, u"plus"_s));
    variants->addWidget(button(u"Download"_s, Button::Variant::Secondary, u"download"_s));
    variants->addWidget(button(u"Cancel"_s, Button::Variant::Ghost));
    variants->addWidget(button(u"Decline quote"_s, Button::Variant::Danger, u"trash"_s));
    variants->addWidget(button(u"Accept quote"_s, Button::Variant::Success, u"check"_s));

    FlowLayout *sizes = flowRow(column);
    sizes->addWidget(button(u"Small"_s, Button::Variant::Primary, {}, Button::Size::Small));
    sizes->addWidget(button(u"Medium"_s, Button::Variant::Primary));
    sizes->addWidget(
        button(u"Large"_s, Button::Variant::Primary, u"arrow-right"_s, Button::Size::Large));
    sizes->addWidget(
        button(u"Small"_s, Button::Variant::Secondary, u"refresh"_s, Button::Size::Small));
    // With no text on the button there is nothing for a screen reader to read out, so the name is
    // given by hand.
    auto *iconOnly = button(QString(), Button::Variant::Secondary, u"settings"_s);
    iconOnly->setAccessibleName(u"Settings"_s);
    sizes->addWidget(iconOnly);

    FlowLayout *states = flowRow(column);
    // Busy is shown twice, on a button without an icon and on one with an icon, so that both can
    // be compared with their idle forms above.
    auto *busy = button(u"Sending"_s, Button::Variant::Primary);
    busy->setLoading(true);
    states->addWidget(busy);
    auto *busyIcon = button(u"Upload files"_s, Button::Variant::Secondary, u"upload"_s);
    busyIcon->setLoading(true);
    states->addWidget(busyIcon);
    auto *disabled = button(u"Disabled"_s, Button::Variant::Primary);
    disabled->setEnabled(false);
    states->addWidget(disabled);
    auto *disabled2 = button(u"Disabled"_s, Button::Variant::Secondary);
    disabled2->setEnabled(false);
    states->addWidget(disabled2);

    // Goes straight into the column and not into a flow row: FlowLayout gives each item exactly
    // its size hint, so a button in there would never be stretched to the card's width.
    auto *full = button(u"Sign in"_s, Button::Variant::Primary);
    full->setFullWidth(true);
    column->addWidget(full);
    return card;
}

// One row of icon buttons and two rows of status badges in the same order of tones.
QWidget *badges()
{
    QWidget *card = nullptr;
    QVBoxLayout *column =
        section(card, u"Badges"_s, u"Icon buttons with counts, status tones"_s, u"bell"_s);
    FlowLayout *icons = flowRow(column);
    auto *plain = new ui::IconButton(u"bell"_s, u"Notifications"_s);
    icons->addWidget(plain);
    auto *three = new ui::IconButton(u"bell"_s, u"Notifications"_s);
    three->setBadgeCount(3);
    icons->addWidget(three);
    // A three-digit count beside the single digit above shows how the badge copes with a long
    // number.
    auto *many = new ui::IconButton(u"bell-ringing"_s, u"Notifications"_s);
    many->setBadgeCount(128);
    icons->addWidget(many);
    auto *dot = new ui::IconButton(u"list"_s, u"Jobs"_s);
    dot->setBadgeDot();
    icons->addWidget(dot);
    icons->addWidget(new ui::IconButton(u"menu"_s, u"Menu"_s));
    icons->addWidget(new ui::IconButton(u"search"_s, u"Search"_s));
    auto *small = new ui::IconButton(u"close"_s, u"Close"_s);
    small->setButtonSize(ui::IconButton::Size::Small);
    icons->addWidget(small);

    // Text and tone travel as pairs so that the two rows below are built from one list and cannot
    // drift apart.
    const QList<std::pair<QString, theme::Tone>> tones{
        {u"Draft"_s, theme::Tone::Slate},       {u"In progress"_s, theme::Tone::Cyan},
        {u"Quoted"_s, theme::Tone::Blue},       {u"In review"_s, theme::Tone::Violet},
        {u"Waiting"_s, theme::Tone::Amber},     {u"Change requested"_s, theme::Tone::Orange},
        {u"Delivered"_s, theme::Tone::Emerald}, {u"Declined"_s, theme::Tone::Rose},
        {u"Priority"_s, theme::Tone::Fuchsia},
    };
    FlowLayout *withDot = flowRow(column);
    FlowLayout *withoutDot = flowRow(column);
    // A widget can sit in only one layout, so each pair makes two badges. The rows then match
    // place by place, one with the dot and one without.
    for (const auto &[text, tone] : tones) {
        auto *badge = new ui::StatusBadge(text, tone);
        badge->setDot(true);
        withDot->addWidget(badge);
        withoutDot->addWidget(new ui::StatusBadge(text, tone));
    }
    return card;
}

// The four boxes also cover the options: info has neither title nor close button, success has a
// title, warning can be closed, and error has both.
QWidget *alerts()
{
    QWidget *card = nullptr;
    QVBoxLayout *column =
        section(card, u"Alert boxes"_s, u"Info, success, warning, error"_s, u"info"_s);
    column->addWidget(new ui::AlertBox(
        ui::AlertBox::Tone::Info, u"Prices are confirmed by the technician before work starts."_s));
    auto *success = new ui::AlertBox(ui::AlertBox::Tone::Success,
                                     u"Your request was sent. We will let you know."_s);
    success->setTitle(u"Request created"_s);
    column->addWidget(success);
    auto *warning = new ui::AlertBox(ui::AlertBox::Tone::Warning,
                                     u"Files over 16 MiB must be ZIP, RAR or 7z archives."_s);
    warning->setClosable(true);
    column->addWidget(warning);
    auto *error = new ui::AlertBox(ui::AlertBox::Tone::Error,
                                   u"Server unreachable. Check your connection and retry."_s);
    error->setTitle(u"Could not load the job"_s);
    error->setClosable(true);
    column->addWidget(error);
    return card;
}

// Each field shows another state: required with a hint, an error with an extra label beside the
// caption, a plain combo box, a multi-line editor with a hint, and a disabled editor.
QWidget *fields()
{
    QWidget *card = nullptr;
    QVBoxLayout *column =
        section(card, u"Fields"_s, u"Label, required mark, hint or error"_s, u"file-text"_s);
    auto *email = new QLineEdit;
    email->setPlaceholderText(u"name@workshop.com"_s);
    auto *emailField = new ui::Field(u"E-mail"_s, email);
    emailField->setRequired(true);
    emailField->setHint(u"We send the verification code here."_s);
    column->addWidget(emailField);

    auto *password = new QLineEdit(u"secret"_s);
    // The sample text is there so that the masked characters can be seen; an empty editor would
    // show none.
    password->setEchoMode(QLineEdit::Password);
    auto *passwordField = new ui::Field(u"Password"_s, password);
    auto *forgot = new QLabel(u"Forgot password?"_s);
    forgot->setTextFormat(Qt::PlainText);
    theme::applyTextStyle(forgot, theme::TextStyle::Caption);
    // This is a copy of the label's palette. The changed colour has no effect until the copy is
    // set back on the label.
    QPalette link = forgot->palette();
    link.setColor(QPalette::WindowText, theme::colour(theme::kAccent));
    forgot->setPalette(link);
    passwordField->setLabelAccessory(forgot);
    passwordField->setError(u"Wrong e-mail or password."_s);
    column->addWidget(passwordField);

    auto *combo = new QComboBox;
    combo->addItems({u"Car"_s, u"Bike"_s, u"Truck"_s});
    column->addWidget(new ui::Field(u"Vehicle type"_s, combo));

    auto *notes = new QPlainTextEdit;
    notes->setPlaceholderText(u"Anything the technician should know"_s);
    // A plain text edit expands by default and would take spare height in the column; the fixed
    // height keeps it to a few lines.
    notes->setFixedHeight(76);
    auto *notesField = new ui::Field(u"Notes"_s, notes);
    notesField->setHint(u"Optional."_s);
    column->addWidget(notesField);

    auto *disabled = new QLineEdit(u"IT01234567890"_s);
    disabled->setEnabled(false);
    column->addWidget(new ui::Field(u"VAT number"_s, disabled));
    return card;
}

// Used on both pages. Each call builds a new card, as one widget could not be a child of two
// pages.
QWidget *switches()
{
    QWidget *card = nullptr;
    QVBoxLayout *column = section(card, u"Switches and tabs"_s,
                                  u"Segmented switch, toggle, check box, tabs"_s, u"settings"_s);
    auto *vehicles = new ui::SegmentedControl;
    vehicles->addSegment(u"Car"_s, u"car"_s, u"car"_s);
    vehicles->addSegment(u"Bike"_s, u"bike"_s, u"bike"_s);
    vehicles->addSegment(u"Truck"_s, u"truck"_s, u"truck"_s);
    vehicles->addSegment(u"Marine"_s, u"boat"_s, u"boat"_s);
    // Segments count from 0 in the order they are added, so 1 selects Bike. A selection away from
    // the edge shows the neighbours on both sides.
    vehicles->setCurrentIndex(1);
    // The left alignment keeps this control at its own width. Without it the column would stretch
    // it like the full-width language control below.
    column->addWidget(vehicles, 0, Qt::AlignLeft);
    auto *language = new ui::SegmentedControl;
    language->addSegment(u"English"_s, u"en"_s);
    language->addSegment(u"Italiano"_s, u"it"_s);
    language->setFullWidth(true);
    column->addWidget(language);

    auto *notify = new ui::Toggle(
        u"System notifications"_s,
        u"Show a notification when a job changes while the window is in the background."_s);
    notify->setChecked(true);
    column->addWidget(notify);
    column->addWidget(new ui::Toggle(u"Sound"_s, u"Play a short tone."_s));
    auto *off = new ui::Toggle(u"Unavailable"_s, u"Not supported on this system."_s);
    off->setEnabled(false);
    column->addWidget(off);

    FlowLayout *checks = flowRow(column);
    auto *keep = new ui::CheckBox(u"Keep me signed in"_s);
    keep->setChecked(true);
    checks->addWidget(keep);
    // Qt button text normally takes a single & as the mark of a shortcut letter, so this label
    // shows how the check box treats one.
    checks->addWidget(new ui::CheckBox(u"I accept the terms & conditions"_s));
    // Tristate is switched on first, so the box may hold the partial state that the next call puts
    // it in.
    auto *partial = new ui::CheckBox(u"Some files"_s);
    partial->setTristate(true);
    partial->setCheckState(Qt::PartiallyChecked);
    checks->addWidget(partial);

    auto *tabs = new ui::Tabs;
    tabs->addTab(u"Details"_s, u"Details"_s);
    tabs->addTab(u"Chat"_s, u"Chat"_s);
    tabs->addTab(u"Quote"_s, u"Quote"_s);
    tabs->addTab(u"Requests"_s, u"Requests"_s);
    tabs->addTab(u"Delivery"_s, u"Delivery"_s);
    // Tab numbers start at 0. Chat (1) gets a count and a dot, Quote (2) only a count, Delivery
    // (4) only a dot, and Details and Requests stay bare, so the combinations can be compared in
    // one strip.
    tabs->setTabCount(1, 3);
    tabs->setTabDot(1, true);
    tabs->setTabCount(2, 1);
    tabs->setTabDot(4, true);
    tabs->setCurrentIndex(1);
    column->addWidget(tabs);
    return card;
}

// The list holds both ends, 0 and 1, and a very small value, where a bar is hardest to draw well.
QWidget *progress()
{
    QWidget *card = nullptr;
    QVBoxLayout *column = section(card, u"Progress"_s, u"A fraction from 0 to 1"_s, u"upload"_s);
    for (const double f : {0.0, 0.08, 0.35, 0.72, 1.0}) {
        auto *row = new QHBoxLayout;
        auto *bar = new ui::ProgressBar;
        bar->setFraction(f);
        row->addWidget(bar, 1);
        // The number is asked of the bar and not worked out from f, so the caption shows the bar's
        // own rounding. Only %1 is replaced; the second % stays as the sign.
        auto *pct = caption(u"%1%"_s.arg(bar->percent()));
        // A fixed width for the text makes the bars end at the same place whether the caption has
        // one digit or three.
        pct->setFixedWidth(36);
        pct->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(pct);
        column->addLayout(row);
    }
    return card;
}

// Two extra card headers inside the card, one with a step number and one with an icon, followed by
// the empty state, the loading panel and three placeholders.
QWidget *panels()
{
    QWidget *card = nullptr;
    QVBoxLayout *column =
        section(card, u"Panels"_s, u"Card headers, empty, loading, placeholders"_s, u"dashboard"_s);
    auto *step = new ui::CardHeader(u"Select the vehicle"_s, u"412 available"_s);
    step->setStep(1);
    step->addAction(button(u"Clear"_s, Button::Variant::Ghost, {}, Button::Size::Small));
    column->addWidget(step);
    auto *wallet = new ui::CardHeader(u"Wallet"_s, u"Balance and purchases"_s);
    wallet->setIconName(u"wallet"_s);
    wallet->addAction(
        button(u"Top up"_s, Button::Variant::Secondary, u"plus"_s, Button::Size::Small));
    column->addWidget(wallet);

    auto *empty = new ui::EmptyState(
        u"No jobs yet"_s, u"Your requests appear here once you send the first one."_s, u"inbox"_s);
    // The button is handed to the empty state, which places it; it must not be added to the column
    // as well.
    empty->setAction(button(u"New request"_s, Button::Variant::Primary, u"plus"_s));
    column->addWidget(empty);
    column->addWidget(new ui::LoadingPanel(u"Loading…"_s));
    // A width of 0 means that none is set: that placeholder is built with 40 and takes the width
    // the column gives it. Those of 260 and 180 are built with 12 and keep their width.
    for (const int width : {0, 260, 180}) {
        auto *shape = new ui::Skeleton(width ? 12 : 40);
        if (width)
            shape->setFixedWidth(width);
        column->addWidget(shape);
    }
    return card;
}

// The icons are read from the folder at run time, so a new SVG file shows up here without a change
// to this function.
QWidget *icons(bool narrow)
{
    QWidget *card = nullptr;
    QVBoxLayout *column =
        section(card, u"Icons"_s, u"Stroke icons on a 24 px grid, tinted in code"_s, u"eye"_s);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(theme::kSpace2);
    grid->setVerticalSpacing(theme::kSpace3);
    // Four to a row on the narrow page, eight on the wide one.
    const int perRow = narrow ? 4 : 8;
    QStringList names = QDir(ui::Icon::folder()).entryList({u"*.svg"_s}, QDir::Files);
    // Taken out before the numbering below starts, so that it leaves no gap in the grid.
    names.removeAll(u"app.svg"_s);
    int i = 0;
    for (QString name : names) {
        // Cuts the ending ".svg", so "bell.svg" becomes "bell", the form Icon::pixmap is called
        // with. The name filter ensures there are four characters to cut. The loop variable is a
        // copy because chop changes it.
        name.chop(4);
        auto *cell = new QVBoxLayout;
        cell->setSpacing(theme::kSpace1);
        auto *glyph = new QLabel;
        // Icons 0, 9, 18 and so on get the accent colour and the others the secondary text colour.
        // As 9 is no multiple of 4 or 8, the coloured ones move one column along from row to row
        // instead of forming a stripe.
        glyph->setPixmap(ui::Icon::pixmap(
            name, 22, theme::colour(i % 9 == 0 ? theme::kAccent : theme::kTextSecondary)));
        glyph->setAlignment(Qt::AlignCenter);
        cell->addWidget(glyph);
        auto *label = caption(name);
        label->setAlignment(Qt::AlignCenter);
        cell->addWidget(label);
        // With eight to a row, icon 10 goes to row 1, column 2.
        grid->addLayout(cell, i / perRow, i % perRow);
        ++i;
    }
    column->addLayout(grid);
    return card;
}

// The empty page under both scenes. Auto fill makes the widget paint its Window colour even when
// it is put inside another widget, where it would otherwise let the parent show through.
QWidget *page()
{
    auto *root = new QWidget;
    root->setAutoFillBackground(true);
    QPalette bg = root->palette();
    bg.setColor(QPalette::Window, theme::colour(theme::kBackground));
    root->setPalette(bg);
    return root;
}

} // namespace

// Puts the header on top, the section cards below it in one or two columns, and the icon card
// last. The returned page has no parent, so it belongs to the caller.
QWidget *buildGallery(bool narrow)
{
    QWidget *root = page();
    auto *outer = new QVBoxLayout(root);
    const int margin = narrow ? theme::kSpace4 : theme::kSpace8;
    outer->setContentsMargins(margin, margin, margin, margin);
    outer->setSpacing(theme::kSpace6);

    auto *header = new ui::PageHeader(u"Shared elements"_s,
                                      u"Every element in each of its variants and tones."_s);
    header->setEyebrow(u"Interface"_s);
    header->addAction(button(u"Refresh"_s, Button::Variant::Secondary, u"refresh"_s));
    header->addAction(button(u"New request"_s, Button::Variant::Primary, u"plus"_s));
    outer->addWidget(header);

    auto *grid = new QGridLayout;
    grid->setSpacing(theme::kSpace5);
    // The cards are made before the layout is chosen, so both forms show the same seven. Each must
    // then be added somewhere below, as it has no parent until it is.
    const QList<QWidget *> left{buttons(), badges(), switches(), progress()};
    const QList<QWidget *> right{alerts(), fields(), panels()};
    // One column with the left cards first and then the right ones, in rows 0 to 6.
    if (narrow) {
        int row = 0;
        for (QWidget *w : left + right)
            grid->addWidget(w, row++, 0);
    } else {
        // The wide form uses two independent columns and not grid rows. In shared rows a short
        // card would leave a gap beside a tall one.
        auto *leftColumn = new QVBoxLayout;
        auto *rightColumn = new QVBoxLayout;
        for (auto [column, widgets] :
             {std::pair{leftColumn, left}, std::pair{rightColumn, right}}) {
            column->setSpacing(theme::kSpace5);
            for (QWidget *w : widgets)
                column->addWidget(w);
            // The stretch takes up the spare height, so the shorter column keeps its cards at the
            // top at their own height.
            column->addStretch(1);
        }
        grid->addLayout(leftColumn, 0, 0);
        grid->addLayout(rightColumn, 0, 1);
        // Equal factors share the spare width evenly between the two columns.
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
    }
    outer->addLayout(grid);
    // Added to the outer layout and not to the grid, so it runs the full width below both columns.
    outer->addWidget(icons(narrow));
    outer->addStretch(1);
    return root;
}

// Builds a page with some ordinary content, so that there is something behind the dialog, and then
// the dialog itself. The returned page has no parent and belongs to the caller.
QWidget *buildDialogScene()
{
    QWidget *root = page();
    auto *outer = new QVBoxLayout(root);
    outer->setContentsMargins(theme::kSpace8, theme::kSpace8, theme::kSpace8, theme::kSpace8);
    outer->setSpacing(theme::kSpace6);
    auto *header = new ui::PageHeader(u"Job J-2041"_s, u"Audi A4 2.0 TDI · EDC17C64"_s);
    header->setEyebrow(u"Jobs"_s);
    outer->addWidget(header);
    outer->addWidget(switches());
    outer->addStretch(1);

    // The page is passed as the parent, so the dialog covers it and is destroyed with it. It goes
    // into no layout.
    auto *modal = new ui::Modal(root, ui::Modal::Width::Medium);
    modal->setTitle(u"Request a change"_s);
    auto *text = new QLabel(
        u"Describe what should change in the delivered file. The technician answers in the chat."_s);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    theme::applyTextStyle(text, theme::TextStyle::Secondary);
    modal->bodyLayout()->addWidget(text);
    auto *reason = new QPlainTextEdit;
    reason->setFixedHeight(96);
    auto *field = new ui::Field(u"Reason"_s, reason);
    field->setRequired(true);
    // Required mark and error are set together, so the dialog shows a form that has been refused.
    field->setError(u"Write at least 10 characters."_s);
    modal->bodyLayout()->addWidget(field);
    modal->addFooterWidget(button(u"Cancel"_s, Button::Variant::Secondary));
    modal->addFooterWidget(button(u"Send request"_s, Button::Variant::Primary, u"send"_s));
    // A zero timer fires only once control is back in the event loop, which leaves the caller time
    // to show and size the page first. With the modal as the context object, the call is dropped
    // if the page is deleted before then.
    QTimer::singleShot(0, modal, &ui::Modal::open);
    return root;
}

} // namespace orv::test
