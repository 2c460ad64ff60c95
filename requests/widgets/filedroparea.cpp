/*
 * Takes files from a chooser or a drop, hands them to the owner through `filesChosen`, and shows
 * the owner's list as rows. It never adds to or removes from that list itself: a new or removed
 * file appears or goes only when the owner calls `setEntries`, which leads to `renderRows`. `Zone`
 * is the button and paints the frame, while the drag and drop events are handled by the
 * surrounding widget, which tells the zone when to light up. `m_disabled` is checked on each way
 * in, and `m_compact` sets the sizes here and is passed on to the rows.
 */
#include "requests/widgets/filedroparea.h"

#include "core/i18n/i18nprovider.h"
#include "requests/widgets/filerow.h"
#include "shell/feedback/feedbackprovider.h"
#include "shell/shellcontext.h"
#include "shell/ui/button.h"
#include "shell/ui/focusring.h"
#include "shell/ui/icon.h"
#include "shell/ui/keyboard.h"
#include "shell/ui/livetexts.h"
#include "shell/ui/theme.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

constexpr int kIconPx = 28;
constexpr int kCompactIconPx = 20;
// A refused address can be any length; a toast title needs only enough to recognise it.
constexpr int kMaxRefusedName = 120;

QLabel *plainLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    // File rules and titles may contain characters that look like markup; as plain text they are
    // shown as they are.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    // Clicks on the texts belong to the area around them.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Inside a button a label would take the button's text colour instead of its own.
    label->setForegroundRole(QPalette::WindowText);
    return label;
}

// How a refused drop is named in its toast.
QString shownName(const QUrl &url)
{
    QString name;
    if (url.isLocalFile()) {
        // Without cleaning, a folder given as "/home/photos/" would have an empty file name;
        // cleaned, it gives "photos". The root "/" has no name even then, so the path itself is
        // shown.
        const QString path = QDir::cleanPath(url.toLocalFile());
        name = QFileInfo(path).fileName();
        if (name.isEmpty())
            name = path;
    } else {
        name = url.fileName();
        // An address without a file name is shown whole, less any user name and password in it,
        // which do not belong in a toast.
        if (name.isEmpty())
            name = url.toDisplayString(QUrl::RemoveUserInfo);
    }
    if (name.size() > kMaxRefusedName)
        name = name.left(kMaxRefusedName - 1) + u'…';
    return name;
}

} // namespace

// The area that works as a button: a dashed frame, solid and tinted while files hover over it.
class FileDropArea::Zone final : public QAbstractButton {
public:
    explicit Zone(QWidget *parent)
        : QAbstractButton(parent)
    {
        setObjectName(u"drop-zone"_s);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        // Has the button repainted when the pointer enters or leaves, which the hover colours in
        // `paintEvent` depend on.
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    }

    void setHighlighted(bool highlighted)
    {
        if (highlighted == m_highlighted)
            return;
        m_highlighted = highlighted;
        update();
    }
    [[nodiscard]] bool isHighlighted() const { return m_highlighted; }

    // The size comes from the layout that the area puts inside the button; before there is one,
    // the hint is an invalid size.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QSize(); }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Enter is tried first; keys not handled there go to the base class, which clicks on
        // Space.
        if (!ui::clickOnEnter(*this, event))
            QAbstractButton::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A pen is drawn half on each side of its path, so the highlighted frame, 2 wide, reaches
        // 1 outwards. The inset of 1 keeps it from being cut off at the edge.
        const QRectF body = QRectF(rect()).adjusted(1, 1, -1, -1);
        const qreal radius = theme::kRadiusLarge;
        const bool hovered = isEnabled() && underMouse();
        QPen pen(theme::colour(m_highlighted ? theme::kAccent
                               : hovered     ? theme::kBorderHover
                                             : theme::kBorderStrong),
                 m_highlighted ? 2 : 1.5);
        if (!m_highlighted)
            pen.setDashPattern({4, 3});
        painter.setPen(pen);
        // Highlighting wins over hovering, here as in the pen, so a drag looks the same wherever
        // the pointer was before.
        painter.setBrush(m_highlighted ? theme::withAlpha(theme::kAccent, 24)
                         : hovered     ? theme::colour(theme::kSurfaceHover)
                                       : theme::colour(theme::kSurface));
        painter.drawRoundedRect(body, radius, radius);
        if (ui::showsFocusRing(this))
            ui::paintFocusRing(painter, QRectF(rect()), radius);
    }

private:
    bool m_highlighted = false;
};

FileDropArea::FileDropArea(ShellContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_texts(new ui::LiveTexts(context.i18n, this))
    , m_zone(new Zone(this))
    , m_icon(new QLabel(m_zone))
    , m_title(plainLabel(m_zone))
    , m_hint(plainLabel(m_zone))
    , m_rules(plainLabel(this))
    , m_list(new QWidget(this))
    , m_listLayout(new QVBoxLayout(m_list))
{
    setObjectName(u"file-drop-area"_s);
    // Drops are taken on the whole widget, rules line and rows included, although only the zone
    // lights up.
    setAcceptDrops(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::kSpace3);

    auto *inside = new QVBoxLayout(m_zone);
    inside->setSpacing(theme::kSpace1);
    m_icon->setAlignment(Qt::AlignCenter);
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_title->setObjectName(u"drop-title"_s);
    m_hint->setObjectName(u"drop-hint"_s);
    theme::applyTextStyle(m_hint, theme::TextStyle::Muted);
    inside->addWidget(m_icon);
    inside->addSpacing(theme::kSpace1);
    inside->addWidget(m_title);
    inside->addWidget(m_hint);
    connect(m_zone, &QAbstractButton::clicked, this, &FileDropArea::choose);
    column->addWidget(m_zone);

    m_rules->setObjectName(u"drop-rules"_s);
    // Undoes the centring from `plainLabel`, which suits only the texts inside the zone.
    m_rules->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    theme::applyTextStyle(m_rules, theme::TextStyle::Caption);
    m_rules->hide();
    column->addWidget(m_rules);

    m_list->setObjectName(u"file-list"_s);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(theme::kSpace2);
    m_list->hide();
    column->addWidget(m_list);

    // The names "title" and "hint" are what `setTitle` and `setHint` use to undo these bindings.
    m_texts->bind(m_title, u"title"_s, [this] { showTitle(m_context.i18n.t(u"wiz.dropTitle"_s)); });
    m_texts->bind(m_hint, u"hint"_s, [this] { showHint(m_context.i18n.t(u"wiz.dropHint"_s)); });
    // The rows hold translated texts too, so they are drawn again in place when the language
    // changes.
    m_texts->bind(this, u"rows"_s, [this] { renderRows(); });

    m_chooser = [this] {
        return QFileDialog::getOpenFileNames(window(), m_context.i18n.t(u"common.select"_s));
    };
    // Has to follow the creation of the zone's layout, whose margins it sets.
    applySize();
}

QAbstractButton *FileDropArea::zone() const
{
    return m_zone;
}

bool FileDropArea::isHighlighted() const
{
    return m_zone->isHighlighted();
}

void FileDropArea::setTitle(const QString &title)
{
    // Without this, the next change of language would put the default title back over the owner's.
    m_texts->unbind(m_title, u"title"_s);
    showTitle(title);
}

void FileDropArea::showTitle(const QString &title)
{
    m_title->setText(title);
    // The area is the button: its name is what it says.
    m_zone->setText(title);
    m_zone->setAccessibleName(title);
}

void FileDropArea::setHint(const QString &hint)
{
    m_texts->unbind(m_hint, u"hint"_s);
    showHint(hint);
}

void FileDropArea::showHint(const QString &hint)
{
    m_hint->setText(hint);
    // Hidden when empty, so that the layout leaves no gap for it.
    m_hint->setVisible(!hint.isEmpty());
    m_zone->setAccessibleDescription(hint);
}

void FileDropArea::setRules(const QString &rules)
{
    m_rules->setText(rules);
    m_rules->setVisible(!rules.isEmpty());
}

void FileDropArea::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    applySize();
    // The rows get the compact flag only through `showEntry`, so they are drawn again.
    renderRows();
}

// Sets everything that depends on the compact flag: margins, icon and fonts. The icon is rendered
// for the screen's pixel ratio at the time of the call.
void FileDropArea::applySize()
{
    const int pad = m_compact ? theme::kSpace4 : theme::kSpace8;
    m_zone->layout()->setContentsMargins(pad, pad, pad, pad);
    const int side = m_compact ? kCompactIconPx : kIconPx;
    m_icon->setPixmap(
        ui::Icon::pixmap(u"upload"_s, side, theme::colour(theme::kAccent), devicePixelRatioF()));
    m_icon->setFixedHeight(side);
    m_title->setFont(
        theme::font(m_compact ? theme::kFontSmall : theme::kFontLead, QFont::DemiBold));
    theme::setTextColour(m_title, theme::kTextPrimary);
    m_hint->setFont(theme::font(m_compact ? theme::kFontCaption : theme::kFontSmall));
}

// An empty function is accepted; `choose` then does nothing.
void FileDropArea::setChooser(Chooser chooser)
{
    m_chooser = std::move(chooser);
}

void FileDropArea::setDisabled(bool disabled)
{
    if (disabled == m_disabled)
        return;
    m_disabled = disabled;
    m_zone->setEnabled(!disabled);
    // Files may be hovering at this moment; the frame must not stay lit while the area refuses
    // them.
    m_zone->setHighlighted(false);
    // Reaches the rows that exist now; those made later get the same state in `renderRows`.
    for (FileRow *row : std::as_const(m_rows))
        row->setRemovable(!disabled);
}

void FileDropArea::choose()
{
    if (m_disabled || !m_chooser)
        return;
    const QStringList paths = m_chooser();
    // The submission may have started while the chooser was open.
    if (m_disabled || paths.isEmpty())
        return;
    QList<LocalFile> files;
    files.reserve(paths.size());
    for (const QString &path : paths)
        files.append(LocalFile::fromPath(path));
    Q_EMIT filesChosen(files);
}

void FileDropArea::setEntries(const QList<FileEntry> &entries)
{
    m_entries = entries;
    renderRows();
}

// Brings the rows in line with `m_entries`: reuses those whose key is still there, makes the
// missing ones and drops the rest. Keys must be unique within the list, since rows are found by
// key alone.
void FileDropArea::renderRows()
{
    // Rows are kept by key: a progress report redraws them in place, and the focus stays on the
    // Remove button it was on.
    QHash<QString, FileRow *> old;
    for (FileRow *row : std::as_const(m_rows))
        old.insert(row->key(), row);
    QList<FileRow *> rows;
    rows.reserve(m_entries.size());
    for (const FileEntry &entry : std::as_const(m_entries)) {
        // Taking the row out of the hash marks it as kept; what is still in `old` after this loop
        // are the rows to drop.
        FileRow *row = old.take(entry.key);
        if (!row) {
            row = new FileRow(entry.key, m_list);
            connect(row, &FileRow::removeClicked, this, &FileDropArea::remove);
        }
        row->showEntry(entry, m_context.i18n, m_compact);
        row->setRemovable(!m_disabled);
        rows.append(row);
    }

    // A row that goes while it holds the focus hands it to the row now in its place, else to the
    // area.
    QWidget *focus = QApplication::focusWidget();
    qsizetype focusFrom = -1;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        FileRow *row = m_rows.at(i);
        if (!old.contains(row->key()))
            continue;
        if (focus && row->isAncestorOf(focus))
            focusFrom = i;
        // Hidden at once but deleted later: the call may come from this row's own Remove click, by
        // way of `remove` and the owner, and its button must outlive that signal.
        row->hide();
        row->deleteLater();
    }
    // All rows leave the layout and are added again, so their order follows the entries even when
    // a new file comes between old ones. For a row just made, the removal has no effect.
    for (FileRow *row : std::as_const(rows))
        m_listLayout->removeWidget(row);
    for (FileRow *row : std::as_const(rows)) {
        m_listLayout->addWidget(row);
        row->show();
    }
    if (focusFrom >= 0) {
        if (!rows.isEmpty() && !m_disabled)
            rows.at(std::min(focusFrom, rows.size() - 1))
                ->removeButton()
                ->setFocus(Qt::TabFocusReason);
        else
            m_zone->setFocus(Qt::TabFocusReason);
    }
    // Replaced only now, as the loops above still need the former rows and their positions.
    m_rows = rows;
    m_list->setVisible(!m_rows.isEmpty());
}

// Only passes the request on; the row stays until the owner gives back a list without this key.
void FileDropArea::remove(const QString &key)
{
    if (!m_disabled)
        Q_EMIT removeRequested(key);
}

// `name` becomes the title of the toast, and `key` is a text key for the reason, not the key of a
// file entry.
void FileDropArea::refuse(const QString &name, const QString &key)
{
    m_context.feedback.error(name, m_context.i18n.t(key));
}

void FileDropArea::dragEnterEvent(QDragEnterEvent *event)
{
    // Only the presence of addresses is checked here; folders and remote addresses are sorted out
    // on the drop, so the frame lights up for them too.
    if (m_disabled || !event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    m_zone->setHighlighted(true);
}

void FileDropArea::dragMoveEvent(QDragMoveEvent *event)
{
    // Checked again for each move, since the area can be disabled in the middle of a drag.
    if (m_disabled || !event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void FileDropArea::dragLeaveEvent(QDragLeaveEvent *event)
{
    m_zone->setHighlighted(false);
    QWidget::dragLeaveEvent(event);
}

void FileDropArea::dropEvent(QDropEvent *event)
{
    // A drop is not followed by a leave event, so the highlight is cleared here, before the checks
    // that may return early.
    m_zone->setHighlighted(false);
    if (m_disabled || !event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    QList<LocalFile> files;
    // Items are judged one by one: two files, a folder and a web address dropped together give two
    // toasts and a single `filesChosen` with both files.
    for (const QUrl &url : event->mimeData()->urls()) {
        if (!url.isLocalFile()) {
            refuse(shownName(url), u"wiz.dropRemote"_s);
            continue;
        }
        const QString path = url.toLocalFile();
        if (QFileInfo(path).isDir()) {
            refuse(shownName(url), u"wiz.dropFolder"_s);
            continue;
        }
        files.append(LocalFile::fromPath(path));
    }
    // When everything was refused the toasts are the whole answer, and the owner is not given an
    // empty list.
    if (!files.isEmpty())
        Q_EMIT filesChosen(files);
}

} // namespace orv
