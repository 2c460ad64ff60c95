/*
 * Builds a job's conversation and the field that answers it, and keeps both in step with their
 * sources. A change of the job goes through renderMessages into the list's model. Typed text goes
 * from the editor to the composer, whose change signal leads to renderComposer, which redraws the
 * editor, the buttons and the chips. Rows may open with estimated heights, which measureOlder
 * corrects in batches while the scroll bar handlers hold the view at its end. The context, the job
 * model and the downloads are held by reference and must outlive the tab.
 */
#include "jobs/detail/chattab.h"

#include "core/i18n/i18nprovider.h"
#include "jobs/detail/chatcomposer.h"
#include "jobs/detail/chatlist.h"
#include "jobs/detail/filedownloads.h"
#include "jobs/detail/jobdetailmodel.h"
#include "shell/shellcontext.h"
#include "shell/ui/button.h"
#include "shell/ui/card.h"
#include "shell/ui/emptystate.h"
#include "shell/ui/icon.h"
#include "shell/ui/iconbutton.h"
#include "shell/ui/livetexts.h"
#include "shell/ui/taborder.h"
#include "shell/ui/theme.h"

#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QTextBlock>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListView>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace orv {

namespace {
constexpr int kAreaHeight = 460;
constexpr int kEditorMaxLines = 8;
} // namespace

ChatTab::ChatTab(ScreenContext &context, JobDetailModel &model, FileDownloads &downloads,
                 std::function<QString()> userId, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_model(model)
    , m_downloads(downloads)
    , m_texts(new ui::LiveTexts(context.i18n, this))
    , m_chat(new ChatModel(this))
    , m_delegate(new ChatDelegate(
          context.i18n, [&downloads](const QString &id) { return downloads.progress(id); }, this))
    , m_composer(new ChatComposer(model.backend(), context.cache, context.feedback, context.i18n,
                                  model.jobId(), this))
    , m_userId(std::move(userId))
{
    setObjectName(u"job-chat-tab"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new ui::Card(this);
    outer->addWidget(card);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(ui::Card::kPadding, ui::Card::kPadding, ui::Card::kPadding,
                               ui::Card::kPadding);
    column->setSpacing(theme::kSpace3);

    m_view = new QListView(card);
    m_view->setObjectName(u"chat-messages"_s);
    m_view->setModel(m_chat);
    m_view->setItemDelegate(m_delegate);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Nothing can be selected; the view still has a current index, and eventFilter works from that
    // one.
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setResizeMode(QListView::Adjust);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setMouseTracking(true);
    m_view->viewport()->setAutoFillBackground(false);
    m_view->setFixedHeight(kAreaHeight);
    // The delegate is told the same height the view is fixed to, so a change of the area has to
    // reach both.
    m_delegate->setViewHeight(kAreaHeight);
    m_texts->accessibleName(m_view, u"job.tab.Chat"_s);
    // Kept for makeEmptyState, which inserts its widget below the view long after this layout is
    // built.
    m_column = column;
    column->addWidget(m_view);

    // The composer.
    m_chips = new QWidget(card);
    m_chips->setObjectName(u"chat-chips"_s);
    m_chipRow = new QHBoxLayout(m_chips);
    m_chipRow->setContentsMargins(0, 0, 0, 0);
    m_chipRow->setSpacing(theme::kSpace2);
    column->addWidget(m_chips);

    auto *row = new QHBoxLayout;
    row->setSpacing(theme::kSpace2);
    m_attach = new ui::IconButton(u"paperclip"_s, QString(), card);
    m_attach->setObjectName(u"chat-attach"_s);
    m_texts->bind(m_attach, u"label"_s,
                  [this] { m_attach->setLabel(m_context.i18n.t(u"job.attach"_s)); });
    m_editor = new QPlainTextEdit(card);
    m_editor->setObjectName(u"chat-editor"_s);
    // Tab leaves the field for the next control instead of typing a tab character.
    m_editor->setTabChangesFocus(true);
    m_editor->setFont(theme::font(theme::kFontBody));
    // Both widgets have their own handling of Enter, so the tab has to see the key before they do;
    // see eventFilter.
    m_editor->installEventFilter(this);
    m_view->installEventFilter(this);
    m_texts->bind(m_editor, u"placeholder"_s, [this] {
        m_editor->setPlaceholderText(m_context.i18n.t(u"job.chatPlaceholder"_s));
        m_editor->setAccessibleName(m_context.i18n.t(u"job.chatPlaceholder"_s));
    });
    m_send = new ui::Button(QString(), ui::Button::Variant::Primary, card);
    m_send->setObjectName(u"chat-send"_s);
    m_send->setIconName(u"send"_s);
    m_texts->accessibleName(m_send, u"job.send"_s);
    m_texts->toolTip(m_send, u"job.send"_s);
    row->addWidget(m_attach, 0, Qt::AlignBottom);
    row->addWidget(m_editor, 1);
    row->addWidget(m_send, 0, Qt::AlignBottom);
    column->addLayout(row);
    fitEditor();

    connect(m_attach, &QAbstractButton::clicked, this, &ChatTab::attach);
    connect(m_send, &QAbstractButton::clicked, m_composer, &ChatComposer::send);
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        QString text = m_editor->toPlainText();
        // The excess is cut just before the cursor, where a paste ends. With a limit of 10,
        // pasting 3 characters at position 4 of a 9-character text gives 12 characters and the
        // cursor at 7: excess is 2, at is 5, so characters 5 and 6 go and the first pasted one
        // stays. The max keeps the cut from starting before the text when the cursor stands nearer
        // the start than the excess.
        if (text.size() > ChatComposer::kMaxLength) {
            // The field takes no more: what went past the limit is dropped where it was typed.
            QTextCursor cursor = m_editor->textCursor();
            const int excess = static_cast<int>(text.size()) - ChatComposer::kMaxLength;
            const int at = std::max(0, cursor.position() - excess);
            text.remove(at, excess);
            // Without the block, setPlainText would enter this same handler again. It ends with
            // this branch, and the composer then gets the shortened text below.
            const QSignalBlocker block(m_editor);
            m_editor->setPlainText(text);
            // Fetched again because setPlainText replaces the whole document and moves the cursor
            // to its start.
            cursor = m_editor->textCursor();
            cursor.setPosition(at);
            m_editor->setTextCursor(cursor);
        }
        m_composer->setText(text);
        fitEditor();
    });
    connect(m_composer, &ChatComposer::changed, this, &ChatTab::renderComposer);
    connect(&m_model, &JobDetailModel::jobChanged, this, &ChatTab::renderMessages);
    connect(m_delegate, &ChatDelegate::downloadRequested, &m_downloads, &FileDownloads::start);
    // Older messages open with estimated heights; they are measured a batch per turn of the
    // event loop once the newest are on screen, the view kept at the end if it was there.
    connect(m_delegate, &ChatDelegate::estimatesMade, this, &ChatTab::measureOlder);
    // A view resting on the newest message stays there when the rows above change height.
    QScrollBar *bar = m_view->verticalScrollBar();
    // The flag follows the value, not the range, so when the range grows it still says where the
    // view was before. At 500 of 500, a new maximum of 620 finds it true and the handler below
    // moves the bar to 620; at 300 of 500 it is false and the bar stays where the reader left it.
    connect(bar, &QScrollBar::valueChanged, this,
            [this, bar](int value) { m_atEnd = value == bar->maximum(); });
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (m_atEnd)
            bar->setValue(maximum);
    });
    // The delegate reads progress through the function given to it in the constructor, so no model
    // data changes and a repaint is enough. The overload picked is update() without arguments; the
    // signal's id is dropped.
    connect(&m_downloads, &FileDownloads::changed, m_view->viewport(),
            qOverload<>(&QWidget::update));
    // The delegate's cache is cleared before the layout, so that the rows are not measured from
    // what was kept for the earlier texts. The chips are rebuilt too, since their Remove label is
    // translated when they are made.
    m_texts->bind(this, u"render"_s, [this] {
        m_delegate->clearCache();
        m_view->doItemsLayout();
        renderComposer();
    });
    // Fills the view if the model has its job already; otherwise this returns at once and
    // jobChanged does it later.
    renderMessages();
}

ChatTab::~ChatTab() = default;

// Replaces the model's messages, swaps the view and the empty state, and scrolls only when the
// count differs from the last one shown. Without a job, what is on screen stays.
void ChatTab::renderMessages()
{
    if (!m_model.job())
        return;
    // The user id is asked for at each render, so a change of user shows at the next one. Without
    // a function it is an empty string.
    m_chat->setMessages(jobs::chatMessages(*m_model.job()), m_userId ? m_userId() : QString());
    const int count = m_chat->rowCount();
    if (count == 0 && !m_empty)
        makeEmptyState();
    m_view->setVisible(count > 0);
    if (m_empty)
        m_empty->setVisible(count == 0);
    // m_shownCount starts at -1, so the first render passes here even with no messages. A refresh
    // with the same count leaves the reader's scroll position alone.
    if (count != m_shownCount) {
        m_shownCount = count;
        // Laid out at once; scrolled again on the next turn, when the view has its final size.
        m_view->doItemsLayout();
        m_view->scrollToBottom();
        // The view is the timer's context object, so the call is dropped if the view is destroyed
        // first.
        QTimer::singleShot(0, m_view, [view = m_view] { view->scrollToBottom(); });
    }
}

// Called by renderMessages while m_empty is null; a second call would put another empty state into
// the column.
void ChatTab::makeEmptyState()
{
    // Made only for a conversation with no messages: most tabs open on some.
    m_empty = new ui::EmptyState({}, {}, u"chat"_s, m_view->parentWidget());
    m_empty->setObjectName(u"chat-empty"_s);
    m_empty->setMinimumHeight(220);
    m_texts->bind(m_empty, u"texts"_s, [this] {
        m_empty->setTitle(m_context.i18n.t(u"job.tab.Chat"_s));
        m_empty->setText(m_context.i18n.t(u"job.chatEmpty"_s));
    });
    // The view is hidden while the conversation is empty, so the empty state right below it takes
    // its place above the chips.
    m_column->insertWidget(m_column->indexOf(m_view) + 1, m_empty);
}

// Corrects one batch of estimated rows and queues itself again while the delegate still has
// estimates. With batches of 80, 200 estimated rows take three turns: 80, 80 and 40.
void ChatTab::measureOlder()
{
    const QList<int> rows = m_delegate->measureEstimated(m_chat, kMeasureBatch);
    if (!rows.isEmpty()) {
        for (const int row : rows)
            Q_EMIT m_delegate->sizeHintChanged(m_chat->index(row, 0));
        // The new heights may change the scroll range, and the rangeChanged handler then keeps a
        // view that was at its end there.
        m_view->doItemsLayout();
    }
    // A zero timer lets pending input and painting run between two batches, which a plain loop
    // would hold up.
    if (m_delegate->hasEstimates())
        QTimer::singleShot(0, this, &ChatTab::measureOlder);
}

// Brings the controls in line with the composer: its text, whether it is sending and whether it
// can send.
void ChatTab::renderComposer()
{
    const bool sending = m_composer->isSending();
    // Written only when the texts differ, as when the composer changed its own. While the user
    // types they are equal, and setPlainText would throw away the cursor position and the undo
    // history.
    if (m_editor->toPlainText() != m_composer->text()) {
        // With the signal blocked, the text is not sent back to the composer; the textChanged
        // handler does not run either, so fitEditor is called here.
        const QSignalBlocker block(m_editor);
        m_editor->setPlainText(m_composer->text());
        fitEditor();
    }
    m_editor->setReadOnly(sending);
    m_attach->setEnabled(!sending);
    m_send->setLoading(sending);
    // While sending, the enabled state is left to setLoading; canSend decides again once it is
    // over.
    if (!sending)
        m_send->setEnabled(m_composer->canSend());
    renderChips();
}

// Rebuilds all chips from the composer's list, so their order and percentages come from one place.
void ChatTab::renderChips()
{
    // takeAt hands over the layout item but not its widget, so both are deleted. The closing
    // stretch has no widget, and deleting null does nothing.
    while (QLayoutItem *item = m_chipRow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<FileEntry> &entries = m_composer->attachments();
    m_chips->setVisible(!entries.isEmpty());
    for (const FileEntry &entry : entries) {
        auto *chip = new QFrame(m_chips);
        chip->setObjectName(u"chat-chip"_s);
        chip->setFrameShape(QFrame::StyledPanel);
        auto *line = new QHBoxLayout(chip);
        line->setContentsMargins(theme::kSpace2, 2, 2, 2);
        line->setSpacing(theme::kSpace1);
        auto *icon = new QLabel(chip);
        icon->setPixmap(ui::Icon::pixmap(u"paperclip"_s, 14, theme::colour(theme::kTextMuted),
                                         devicePixelRatioF()));
        auto *name = new QLabel(chip);
        name->setObjectName(u"chat-chip-name"_s);
        // File names are shown as they are; a name that looks like markup is not rendered as such.
        name->setTextFormat(Qt::PlainText);
        QString text = entry.file.name.left(60);
        // Shown strictly between 0 and 1, so a waiting or a finished file has no percentage. 0.426
        // reads 43%; rounding lets 0.996 read 100% a little before the end.
        if (entry.progress > 0 && entry.progress < 1)
            text +=
                u' ' + QString::number(static_cast<int>(std::round(entry.progress * 100))) + u'%';
        name->setText(text);
        theme::applyTextStyle(name, theme::TextStyle::Caption);
        auto *remove = new ui::IconButton(u"close"_s, m_context.i18n.t(u"common.remove"_s), chip);
        remove->setObjectName(u"chat-chip-remove"_s);
        remove->setButtonSize(ui::IconButton::Size::Small);
        remove->setEnabled(!m_composer->isSending());
        // The key is copied into the lambda, because entry refers to an element of the composer's
        // list and is gone by the time of the click.
        connect(remove, &QAbstractButton::clicked, m_composer,
                [composer = m_composer, key = entry.key] { composer->removeAttachment(key); });
        line->addWidget(icon);
        line->addWidget(name);
        line->addWidget(remove);
        m_chipRow->addWidget(chip);
    }
    m_chipRow->addStretch(1);
    // New buttons join the end of the window's focus chain, so the order within the card is set
    // again after each rebuild.
    ui::orderTabByLayout(m_chips->parentWidget());
}

// Fits the field to its text, from one line to kEditorMaxLines, after which it scrolls. With a
// line spacing of 18, a frame of 1 and a margin of 4, three lines give 54 + 10 + 4 = 68 pixels;
// twelve lines count as eight and give 158.
void ChatTab::fitEditor()
{
    const QFontMetrics metrics(m_editor->font());
    const int lines = std::clamp(m_editor->document()->lineCount(), 1, kEditorMaxLines);
    const int frame =
        2 * (m_editor->frameWidth() + static_cast<int>(m_editor->document()->documentMargin()));
    m_editor->setFixedHeight(lines * metrics.lineSpacing() + frame + 4);
}

// A cancelled dialog gives an empty list, which goes to the composer like any other.
void ChatTab::attach()
{
    const QStringList paths =
        m_chooser ? m_chooser()
                  : QFileDialog::getOpenFileNames(window(), m_context.i18n.t(u"job.attach"_s));
    QList<LocalFile> files;
    for (const QString &path : paths)
        files.append(LocalFile::fromPath(path));
    m_composer->addAttachments(files);
}

// Returning true keeps the key from the watched widget. Other keys, and Enter on the list with no
// current message, go on to it.
bool ChatTab::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        // The keyboard's way to the attachments: Enter on a message downloads its files.
        const auto *key = static_cast<QKeyEvent *>(event);
        const QModelIndex current = m_view->currentIndex();
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && current.isValid()) {
            for (const jobs::JobFile &file : m_chat->message(current.row()).files) {
                // Files that can't be downloaded are skipped; Enter is taken even if that leaves
                // none.
                if (file.downloadable)
                    m_downloads.start(file);
            }
            return true;
        }
    }
    if (watched == m_editor && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // insertPlainText works on a read-only field too, so sending is checked here to keep
            // the text unchanged meanwhile.
            if (key->modifiers() & Qt::ShiftModifier) {
                if (!m_composer->isSending())
                    m_editor->insertPlainText(u"\n"_s);
            } else {
                m_composer->send();
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace orv
