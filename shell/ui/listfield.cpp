/*
 * Draws and runs a drop-down choice field with a search box in its popup. Options and value come
 * from the owner, and refreshClosed turns them into the closed field's text and colours. While the
 * list is open, search runs the typed text through m_matcher, hands the resulting indexes to
 * m_rows and sets the highlight; mouse and keys then move it through highlight and choose through
 * chooseRow, which reports the value without storing it. The popup's widgets are null until
 * ensurePopup has run, so code that can run before the first open has to test for them, while
 * m_rows exists from construction.
 */
#include "shell/ui/listfield.h"

#include "core/i18n/i18nprovider.h"
#include "shell/ui/focusring.h"
#include "shell/ui/icon.h"
#include "shell/ui/iconbutton.h"
#include "shell/ui/listfieldrows.h"
#include "shell/ui/livetexts.h"
#include "shell/ui/plainlabel.h"
#include "shell/ui/theme.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QScreen>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace orv::ui {

namespace {

constexpr int kFieldHeight = 40;
constexpr int kIconSize = 18;
constexpr int kVisibleRows = 8;
// Taken from the delegate, so that the list height worked out in placePopup matches the rows as
// they are drawn.
constexpr int kRowHeight = ListFieldRowDelegate::kRowHeight;

QLabel *plainLabel(QWidget *parent, const QString &objectName)
{
    auto *label = new PlainLabel(parent);
    label->setObjectName(objectName);
    return label;
}

} // namespace

ListField::ListField(I18nProvider &i18n, QWidget *parent)
    : QWidget(parent)
    , m_texts(new LiveTexts(i18n, this))
    , m_icon(plainLabel(this, u"listFieldIcon"_s))
    , m_text(plainLabel(this, u"listFieldText"_s))
    , m_chevron(plainLabel(this, u"listFieldChevron"_s))
    , m_clear(new IconButton(u"close"_s, u"Remove"_s, this))
    , m_rows(new ListFieldRows(this))
{
    setObjectName(u"listField"_s);
    setFocusPolicy(Qt::StrongFocus);
    // Repaints the field when the pointer enters or leaves; paintEvent reads the hover state
    // afresh each time.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_clear->setObjectName(u"listFieldClear"_s);
    m_clear->setButtonSize(IconButton::Size::Small);
    // A click on the cross leaves the focus where it was; Tab still reaches it.
    m_clear->setFocusPolicy(Qt::TabFocus);
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        // The cross hides once the owner takes the value away; the focus must not go with it.
        if (m_clear->hasFocus())
            setFocus(Qt::OtherFocusReason);
        Q_EMIT cleared();
    });

    theme::applyTextStyle(m_text, theme::TextStyle::Body);
    // An ignored width keeps a long label from forcing the field wider than its layout gives it.
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_icon->setFixedSize(kIconSize, kIconSize);
    m_icon->hide();
    m_chevron->setFixedSize(kIconSize, kIconSize);
    m_chevron->setPixmap(Icon::pixmap(u"chevron-down"_s, kIconSize,
                                      theme::colour(theme::kTextMuted), devicePixelRatioF()));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(theme::kSpace3, 0, theme::kSpace2, 0);
    row->setSpacing(theme::kSpace2);
    row->addWidget(m_icon);
    row->addWidget(m_text, 1);
    row->addWidget(m_clear);
    row->addWidget(m_chevron);

    // The catalogue's texts, following the language, until the owner sets texts of its own.
    m_texts->bind(this, u"placeholder"_s, [this] {
        m_placeholder = m_texts->i18n().t(u"common.select"_s);
        refreshClosed();
    });
    m_texts->bind(this, u"emptyText"_s, [this] {
        m_emptyText = m_texts->i18n().t(u"common.noResults"_s);
        // The popup may not exist yet; ensurePopup then takes the text from m_emptyText.
        if (m_empty)
            m_empty->setText(m_emptyText);
    });
    m_texts->bind(this, u"searchPlaceholder"_s, [this] {
        m_searchPlaceholder = m_texts->i18n().t(u"common.searchList"_s);
        showSearchPlaceholder();
    });
    m_texts->bind(this, u"clearLabel"_s,
                  [this] { m_clear->setLabel(m_texts->i18n().t(u"common.remove"_s)); });
    refreshClosed();
}

void ListField::ensurePopup()
{
    if (m_popup)
        return;
    // The parent makes the field the owner of the popup, and the Popup flag makes it a window of
    // its own, so it can reach beyond the field's bounds.
    m_popup = new QFrame(this, Qt::Popup);
    m_search = new QLineEdit(m_popup);
    m_count = plainLabel(m_popup, u"listFieldCount"_s);
    m_list = new QListView(m_popup);
    m_empty = plainLabel(m_popup, u"listFieldEmpty"_s);

    m_popup->setObjectName(u"listFieldPopup"_s);
    // A plain frame draws in the window-text colour, which is the border colour here; the
    // texts inside set their own colours.
    m_popup->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_popup->setLineWidth(1);
    // A press outside only closes the list and goes no further: it neither moves the focus nor,
    // landing on the field, reopens the list at once.
    m_popup->setAttribute(Qt::WA_NoMouseReplay);
    QPalette palette = m_popup->palette();
    palette.setColor(QPalette::Window, theme::colour(theme::kSurfaceRaised));
    palette.setColor(QPalette::WindowText, theme::colour(theme::kBorderStrong));
    m_popup->setPalette(palette);
    m_popup->setAutoFillBackground(true);
    // Lets eventFilter see the popup hide whatever closed it, be it close() or a press outside.
    m_popup->installEventFilter(this);

    m_search->setObjectName(u"listFieldSearch"_s);
    m_search->setClearButtonEnabled(false);
    showSearchPlaceholder();
    // Lets eventFilter take the navigation keys before the line edit handles them.
    m_search->installEventFilter(this);
    // textEdited comes from the user's typing alone, so the setText in open and the clear on
    // hiding start no search by themselves.
    connect(m_search, &QLineEdit::textEdited, this, &ListField::search);

    theme::applyTextStyle(m_count, theme::TextStyle::Caption);
    m_count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_list->setObjectName(u"listFieldList"_s);
    m_list->setModel(m_rows);
    // The view does not take ownership of a delegate, so the list is given as its parent to have
    // it deleted along with the list.
    m_list->setItemDelegate(new ListFieldRowDelegate(m_list));
    // Rows are all one height, which keeps a long list instant to lay out.
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The focus stays in the search box while the list is used, so typing goes on working;
    // eventFilter moves the highlight instead.
    m_list->setFocusPolicy(Qt::NoFocus);
    // Without tracking, the entered signal would come only while a mouse button is held, and the
    // highlight would not follow the pointer.
    m_list->setMouseTracking(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->viewport()->setAutoFillBackground(false);
    connect(m_list, &QAbstractItemView::entered, this,
            [this](const QModelIndex &index) { highlight(index.row()); });
    connect(m_list, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &index) { chooseRow(index.row()); });

    theme::applyTextStyle(m_empty, theme::TextStyle::Muted);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setText(m_emptyText);
    // Gives the message the height of two rows, 68 pixels, when it stands in place of the list.
    m_empty->setMinimumHeight(kRowHeight * 2);
    m_empty->hide();

    auto *searchRow = new QHBoxLayout;
    searchRow->setSpacing(theme::kSpace2);
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(m_count);

    auto *column = new QVBoxLayout(m_popup);
    column->setContentsMargins(theme::kSpace2, theme::kSpace2, theme::kSpace2, theme::kSpace2);
    column->setSpacing(theme::kSpace2);
    column->addLayout(searchRow);
    column->addWidget(m_list, 1);
    column->addWidget(m_empty);
}

void ListField::setOptions(const QList<ListOption> &options)
{
    // Auto-open is tried again only when the number of options changes, so an owner that sets a
    // list of the same length does not reopen one the user has just dismissed.
    const bool countChanged = options.size() != m_options.size();
    m_options = options;
    m_matcher = ListMatcher(m_options);
    // m_rows holds indexes into m_options, so an open list is searched again with the text already
    // typed, which also moves the highlight back to the first match.
    if (isOpen())
        search(m_search->text());
    refreshClosed();
    if (countChanged)
        checkAutoOpen();
}

void ListField::setValue(const QString &value)
{
    m_value = value;
    refreshClosed();
}

bool ListField::hasSelection() const
{
    return chosenOption() != nullptr;
}

void ListField::setPlaceholder(const QString &text)
{
    // Drops the catalogue binding first, or the next change of language would overwrite the
    // owner's text. The other text setters do the same.
    m_texts->unbind(this, u"placeholder"_s);
    m_placeholder = text;
    refreshClosed();
}

void ListField::setIconName(const QString &name)
{
    // A hidden icon takes no room in the layout, so the text moves up to the left edge.
    m_icon->setVisible(!name.isEmpty());
    if (!name.isEmpty())
        m_icon->setPixmap(
            Icon::pixmap(name, kIconSize, theme::colour(theme::kTextMuted), devicePixelRatioF()));
}

void ListField::setEmptyText(const QString &text)
{
    m_texts->unbind(this, u"emptyText"_s);
    m_emptyText = text;
    if (m_empty)
        m_empty->setText(text);
}

void ListField::setSearchPlaceholder(const QString &text)
{
    m_texts->unbind(this, u"searchPlaceholder"_s);
    m_searchPlaceholder = text;
    showSearchPlaceholder();
}

void ListField::showSearchPlaceholder()
{
    // The popup is built at its first open and takes the text then.
    if (!m_search)
        return;
    m_search->setPlaceholderText(m_searchPlaceholder);
    m_search->setAccessibleName(m_searchPlaceholder);
}

void ListField::setClearLabel(const QString &text)
{
    m_texts->unbind(this, u"clearLabel"_s);
    m_clear->setLabel(text);
}

void ListField::setClearable(bool clearable)
{
    m_clearable = clearable;
    refreshClosed();
}

void ListField::setAutoOpen(bool autoOpen)
{
    // Only the step from off to on tries to open; setting it again while it is on leaves a closed
    // list closed.
    const bool becameSet = autoOpen && !m_autoOpen;
    m_autoOpen = autoOpen;
    if (becameSet)
        checkAutoOpen();
}

bool ListField::isOpen() const
{
    return m_popup && m_popup->isVisible();
}

// Fills and places the popup before showing it, so it appears at its final size. The order
// matters: ensurePopup must come first, since the steps after it use the widgets it makes.
void ListField::open(const QString &text, bool byTyping)
{
    if (!isEnabled() || isOpen())
        return;
    ensurePopup();
    m_search->setText(text);
    // Called directly because setText does not emit textEdited.
    search(text);
    // search has highlighted the first row, which is right for typed text. Otherwise the current
    // value's row takes over; rowOf gives -1 when the value is not among the rows, and max turns
    // that into row 0.
    if (!byTyping && text.isEmpty())
        highlight(std::max(0, m_rows->rowOf(m_value)));
    placePopup();
    m_popup->show();
    m_search->setFocus(Qt::PopupFocusReason);
    // Scrolls again because placePopup may have changed the list's height since highlight
    // scrolled.
    m_list->scrollTo(m_list->currentIndex());
}

void ListField::close()
{
    // Hiding runs the Hide handler, which clears the search.
    if (isOpen())
        m_popup->hide();
}

QString ListField::shownText() const
{
    return m_text->text();
}

int ListField::highlightedRow() const
{
    if (!m_list)
        return -1;
    const QModelIndex current = m_list->currentIndex();
    return current.isValid() ? current.row() : -1;
}

int ListField::rowCount() const
{
    // Needs no popup: before the first search the model is empty, and after closing it keeps the
    // rows of the last one.
    return m_rows->rowCount();
}

QSize ListField::sizeHint() const
{
    return {240, kFieldHeight};
}

QSize ListField::minimumSizeHint() const
{
    return {120, kFieldHeight};
}

void ListField::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards on each side centres the one pixel border on whole pixels, which keeps
    // it sharp under antialiasing and inside the widget.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(frame, theme::kRadiusMedium, theme::kRadiusMedium);
    const bool hovered = isEnabled() && underMouse();
    painter.fillPath(path, theme::colour(hovered ? theme::kSurfaceHover : theme::kSurfaceRaised));
    QRgb border = theme::kBorderStrong;
    // An open list takes precedence over hovering, so the accent border stays while the pointer is
    // on the field.
    if (isOpen())
        border = theme::kAccent;
    else if (hovered)
        border = theme::kBorderHover;
    painter.setPen(QPen(theme::colour(border), 1));
    painter.drawPath(path);
    if (ui::showsFocusRing(this))
        ui::paintFocusRing(painter, rect(), theme::kRadiusMedium);
}

void ListField::mousePressEvent(QMouseEvent *event)
{
    // Other buttons go to the base class, which ignores the press and so lets the parent have it.
    if (event->button() != Qt::LeftButton || !isEnabled())
        return QWidget::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    if (isOpen())
        close();
    else
        open();
}

void ListField::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        open();
        return;
    default:
        break;
    }
    constexpr Qt::KeyboardModifiers kCommandKeys =
        Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    const QString text = event->text();
    // Shift is not among the command keys, so Shift+B opens the list searching for "B", while
    // Ctrl+B goes on to the base class. Space never gets this far, as the switch above has taken
    // it to open the list without a search text.
    if (!(event->modifiers() & kCommandKeys) && text.size() == 1 && text.at(0).isPrint()) {
        open(text, true);
        return;
    }
    QWidget::keyPressEvent(event);
}

void ListField::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        // A disabled field must not keep a list open to choose from. checkAutoOpen tests the
        // enabled state itself, so the call below opens nothing on the way to disabled.
        if (!isEnabled())
            close();
        refreshClosed();
        checkAutoOpen();
    }
}

void ListField::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // An auto-open asked for while the field was hidden has to wait until there is a place to
    // open under.
    checkAutoOpen();
}

bool ListField::eventFilter(QObject *watched, QEvent *event)
{
    // The one place that tidies up after the list, however it was closed. Clearing the box starts
    // no search, and the repaint takes the accent border away.
    if (watched == m_popup && event->type() == QEvent::Hide) {
        m_search->clear();
        update();
    } else if (watched == m_search && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Down:
            moveHighlight(1);
            // Returning true ends the key here, so the line edit does not also act on it.
            return true;
        case Qt::Key_Up:
            moveHighlight(-1);
            return true;
        case Qt::Key_PageDown:
            moveHighlight(kPageRows);
            return true;
        case Qt::Key_PageUp:
            moveHighlight(-kPageRows);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // With no match the highlighted row is -1; chooseRow ignores that and the popup stays
            // open.
            chooseRow(highlightedRow());
            return true;
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            close();
            // Tab hands the focus back to the field rather than to the widget after it; a further
            // Tab moves on from there.
            setFocus(Qt::PopupFocusReason);
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Brings the closed field in line with options, value, clearable and enabled state, so a setter
// that changes one of these calls it. A value that no option has shows the placeholder and hides
// the cross, though m_value keeps it.
void ListField::refreshClosed()
{
    const ListOption *chosen = chosenOption();
    m_text->setText(chosen != nullptr ? chosen->shownText() : m_placeholder);
    QPalette palette = m_text->palette();
    palette.setColor(
        QPalette::WindowText,
        theme::colour(chosen != nullptr && isEnabled() ? theme::kTextPrimary : theme::kTextSubtle));
    m_text->setPalette(palette);
    m_clear->setVisible(chosen != nullptr && m_clearable && isEnabled());
    update();
}

// Needs the popup's widgets, so it may run only after ensurePopup.
void ListField::search(const QString &text)
{
    const ListMatches matches = m_matcher.match(text);
    m_matchCount = matches.count;
    // The model resets here, which drops the view's current row; the highlight below therefore has
    // to come afterwards.
    m_rows->show(&m_options, matches.rows, m_value);
    // The total number of matches, which can be larger than the number of rows in the list.
    m_count->setText(QString::number(matches.count));
    const bool none = matches.rows.isEmpty();
    m_empty->setText(m_emptyText);
    m_empty->setVisible(none);
    m_list->setVisible(!none);
    highlight(none ? -1 : 0);
    // The list shrinks to its matches, so a short list does not trail an empty block.
    if (isOpen())
        placePopup();
}

void ListField::moveHighlight(int by)
{
    const int last = m_rows->rowCount() - 1;
    if (last < 0)
        return;
    // Stops at the ends instead of wrapping: with five matches and row 3 highlighted, Page Down
    // asks for row 11 and gets row 4.
    highlight(std::clamp(highlightedRow() + by, 0, last));
}

void ListField::highlight(int row)
{
    // A row of -1 gives an invalid index, which leaves no row highlighted.
    const QModelIndex index = m_rows->index(row, 0);
    m_list->setCurrentIndex(index);
    if (index.isValid())
        m_list->scrollTo(index);
}

void ListField::chooseRow(int row)
{
    const ListOption *option = m_rows->optionAt(row);
    if (option == nullptr)
        return;
    // Copied before the signal, because option points into m_options and an owner that answers
    // valueChanged with setOptions would replace that list.
    const QString value = option->value;
    close();
    setFocus(Qt::PopupFocusReason);
    Q_EMIT valueChanged(value);
}

void ListField::placePopup()
{
    // Three matches make a list of 102 pixels, twenty are held at eight rows, 272 pixels, and the
    // rest scrolls. Zero rows count as one, but the list is hidden then and takes no room.
    const int listHeight = kRowHeight * std::clamp(int(m_rows->rowCount()), 1, kVisibleRows);
    m_list->setFixedHeight(listHeight);
    m_popup->setFixedWidth(width());
    // Has to follow the fixed height and width, from which the popup's size results, and come
    // before its height is used below.
    m_popup->adjustSize();
    QPoint at = mapToGlobal(QPoint(0, height() + theme::kSpace1));
    // Open upwards when there is no room under the field.
    if (const QScreen *screen = this->screen()) {
        const QRect available = screen->availableGeometry();
        if (at.y() + m_popup->height() > available.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - m_popup->height() - theme::kSpace1);
    }
    m_popup->move(at);
}

void ListField::checkAutoOpen()
{
    // A list of one option is not opened, and neither is a hidden field; showEvent asks again for
    // the latter.
    if (m_autoOpen && isVisible() && isEnabled() && !hasSelection() && m_options.size() > 1)
        open();
}

const ListOption *ListField::chosenOption() const
{
    // In Qt a null string equals an empty one, so without this test an option with an empty value
    // would count as chosen when no value is set.
    if (m_value.isNull())
        return nullptr;
    const auto it = std::find_if(m_options.cbegin(), m_options.cend(),
                                 [this](const ListOption &o) { return o.value == m_value; });
    // Points into m_options, so it holds only until the options are replaced. When several options
    // share the value, the first one counts.
    return it == m_options.cend() ? nullptr : &*it;
}

} // namespace orv::ui
