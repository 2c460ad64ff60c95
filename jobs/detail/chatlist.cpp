/*
 * Lists chat messages as rows and paints them without widgets. ChatDelegate::layout() turns a
 * message and a row rectangle into a Geometry, which sizing, painting, clicks and tooltips all
 * use, so hit areas match what is drawn. Body heights and shaped texts are cached by message id
 * and text width, not by content, so clearCache() has to follow a change of messages. The newest
 * rows are measured exactly; older ones start with an estimate that measureEstimated() later
 * replaces, after estimatesMade() has told the owner.
 */
#include "jobs/detail/chatlist.h"

#include "core/i18n/i18nprovider.h"
#include "shell/ui/card.h"
#include "shell/ui/icon.h"
#include "shell/ui/plaintooltip.h"
#include "shell/ui/theme.h"

#include <QtGui/QHelpEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QTextLayout>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QToolTip>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

// Pixel sizes shared by layout() and setViewHeight(). The latter adds up the lowest possible row
// from them, so a change to the row's structure has to be made in both.
constexpr int kRowGap = 14;
constexpr int kSideMargin = 4;
constexpr int kBubblePad = 12;
constexpr int kMaxBubbleWidth = 560;
constexpr int kMetaHeight = 18;
constexpr int kFileHeight = 36;
constexpr int kFileGap = 4;
constexpr int kReceiptHeight = 18;
constexpr int kIconPx = 16;

// Measuring, shaping and the accessible text take the body through this one cut, so a height never
// covers text that is not drawn. estimatedBodyHeight() applies the same limit on a view to avoid
// the copy.
QString shownBody(const QString &body)
{
    return body.left(ChatDelegate::kMaxBodyLength);
}

} // namespace

ChatModel::ChatModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void ChatModel::setMessages(QList<jobs::JobMessage> messages, const QString &userId)
{
    // Compares what decides a row's height and side: id, body, number of files and the user. Other
    // fields, such as the receipt or a file's downloadable state, may differ and need only a
    // repaint. The size test must come first, because this form of std::equal reads as many
    // elements from the second list as the first one has.
    const bool sameRows = messages.size() == m_messages.size() && userId == m_userId
                          && std::equal(messages.cbegin(), messages.cend(), m_messages.cbegin(),
                                        [](const jobs::JobMessage &a, const jobs::JobMessage &b) {
                                            return a.id == b.id && a.body == b.body
                                                   && a.files.size() == b.files.size();
                                        });
    if (sameRows) {
        m_messages = std::move(messages);
        // An empty list has no valid index to put in dataChanged().
        if (!m_messages.isEmpty())
            Q_EMIT dataChanged(index(0), index(rowCount() - 1));
        return;
    }
    beginResetModel();
    m_messages = std::move(messages);
    // Changed inside the reset because the user id decides which rows are own, and with that their
    // side and their receipt.
    m_userId = userId;
    endResetModel();
}

bool ChatModel::isOwn(int row) const
{
    // The row must be within the list, as for message(); neither checks it.
    return jobs::isOwnMessage(m_messages.at(row), m_userId);
}

int ChatModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is a message, and messages have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_messages.size());
}

QVariant ChatModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_messages.size())
        return {};
    const jobs::JobMessage &message = m_messages.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return message.author + u": "_s + shownBody(message.body);
    case OwnRole:
        return isOwn(index.row());
    default:
        return {};
    }
}

// Rectangles of one row, in the coordinates of the rectangle given to layout(). `files` and
// `downloads` run parallel to the message's files, including those that cannot be downloaded.
// `receipt` stays null for messages of others, and `height` includes the half gaps above and
// below.
struct ChatDelegate::Geometry {
    QRect meta;
    QRect bubble;
    QRect body;
    QList<QRect> files;
    QList<QRect> downloads;
    QRect receipt;
    int height = 0;
};

// The metrics are built from m_bodyFont and the two widths from the metrics, so the members must
// stay declared in this order in the class.
ChatDelegate::ChatDelegate(const I18nProvider &i18n, ProgressOf progress, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_i18n(i18n)
    , m_progress(std::move(progress))
    , m_bodyFont(theme::font(theme::kFontBody))
    , m_metaFont(theme::font(theme::kFontCaption))
    , m_fileFont(theme::font(theme::kFontSmall, QFont::Medium))
    , m_bodyMetrics(m_bodyFont)
    , m_averageCharWidth(m_bodyMetrics.averageCharWidth())
    , m_lineSpacing(m_bodyMetrics.lineSpacing())
    , m_texts(kKeptTextCost)
{
}

void ChatDelegate::clearCache()
{
    // Kept heights and texts would otherwise be found again under the same id even if the body is
    // now different. Resetting m_toldEstimates lets the next estimate emit estimatesMade() again.
    m_heights.clear();
    m_estimated.clear();
    m_toldEstimates = false;
    m_texts.clear();
}

void ChatDelegate::setViewHeight(int height)
{
    // No row is lower than a one-line message from another author: at most this many of the
    // newest rows can show when the view opens on the end.
    const int lowest = kRowGap + kMetaHeight + 2 + m_lineSpacing + 2 * kBubblePad;
    // The extra two make up for the division rounding down and for rows only partly in view. With
    // a line spacing of 20 the lowest row is 78 high, so a view of 800 gives 10 + 2 = 12 rows.
    m_exactTail = std::max(1, height / lowest + 2);
}

void ChatDelegate::keepHeight(const QString &id, int width, int height) const
{
    // Heights are kept per width: the view measures at more than one (with and without its
    // scroll bar). Resizing the window adds widths; past a bound the oldest go with the rest.
    if (m_heights.size() >= kMaxKeptHeights)
        m_heights.clear();
    // After a clear, an older row that is asked for its size again falls back to an estimate and
    // is queued for measuring once more.
    m_heights.insert({id, width}, height);
}

int ChatDelegate::estimatedBodyHeight(const QString &body, int width) const
{
    // Lines by length at the font's average advance: no shaping, no layout.
    // Every row of a long conversation asks this once: the lines are counted in place.
    const QStringView shown = QStringView(body).left(kMaxBodyLength);
    // Both lower bounds keep the divisions here and below from dividing by zero.
    const qsizetype perLine = std::max(1, width / std::max(1, m_averageCharWidth));
    qsizetype lines = 0;
    qsizetype start = 0;
    while (true) {
        const qsizetype end = shown.indexOf(u'\n', start);
        const qsizetype length = (end < 0 ? shown.size() : end) - start;
        // Rounds up, and an empty line still takes one. At width 536 and an average advance of 7,
        // perLine is 76, so a line of 200 characters counts as 275 / 76 = 3. A trailing line break
        // adds an empty last line, just as the split in bodyLines() does.
        lines += std::max<qsizetype>(1, (length + perLine - 1) / perLine);
        if (end < 0)
            break;
        start = end + 1;
    }
    return static_cast<int>(std::min<qsizetype>(lines, 1'000'000)) * m_lineSpacing;
}

// Walks from the newest row down and stops as soon as `count` rows are measured or no estimate is
// left. Each measured height goes into m_heights under the width the estimate was made for, so the
// next sizeHint() of that row finds it there and no longer estimates.
QList<int> ChatDelegate::measureEstimated(const QAbstractItemModel *model, int count)
{
    QList<int> rows;
    const auto *chat = qobject_cast<const ChatModel *>(model);
    if (!chat) {
        m_estimated.clear();
        return rows;
    }
    for (int row = chat->rowCount() - 1; row >= 0 && !m_estimated.isEmpty() && count > 0; --row) {
        const jobs::JobMessage &message = chat->message(row);
        const auto found = m_estimated.constFind(message.id);
        if (found == m_estimated.cend())
            continue;
        // Read before the erase, which invalidates the iterator.
        const int width = *found;
        m_estimated.erase(found);
        keepHeight(message.id, width, bodyHeight(message.body, width));
        rows.append(row);
        --count;
    }
    // Ids no longer in the list are dropped once the rows are all seen.
    if (count > 0)
        m_estimated.clear();
    // With no estimate left, the next one made has to announce itself again.
    if (m_estimated.isEmpty())
        m_toldEstimates = false;
    return rows;
}

std::vector<std::unique_ptr<QTextLayout>> ChatDelegate::bodyLines(const QString &body,
                                                                  int width) const
{
    QTextOption option;
    // Breaks inside a word when it is wider than the bubble, so a long unbroken string cannot run
    // out of it.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    std::vector<std::unique_ptr<QTextLayout>> lines;
    qreal y = 0;
    // One layout per line of the body: QTextLayout treats "\n" as a plain character.
    // Kept in a local: the lines are views into it.
    const QString shown = shownBody(body);
    for (const QStringView line : QStringView(shown).split(u'\n')) {
        auto layout = std::make_unique<QTextLayout>(line.toString(), m_bodyFont);
        layout->setTextOption(option);
        // Keeps the shaping result after endLayout(), so that repeated paints can draw these lines
        // without shaping them again.
        layout->setCacheEnabled(true);
        layout->beginLayout();
        int count = 0;
        while (true) {
            QTextLine textLine = layout->createLine();
            if (!textLine.isValid())
                break;
            textLine.setLineWidth(width);
            // The offset from the top of the body is stored in the line itself, so paint() draws
            // every layout from the same origin. Lines advance by m_lineSpacing rather than by
            // their own height, which is what heightOf() counts with.
            textLine.setPosition(QPointF(0, y));
            y += m_lineSpacing;
            ++count;
        }
        layout->endLayout();
        // A layout without lines still takes up one line; heightOf() makes the same allowance, and
        // the two must agree.
        if (count == 0)
            y += m_lineSpacing;
        lines.push_back(std::move(layout));
    }
    return lines;
}

int ChatDelegate::heightOf(const std::vector<std::unique_ptr<QTextLayout>> &lines) const
{
    int height = 0;
    for (const auto &line : lines)
        height += std::max(1, line->lineCount()) * m_lineSpacing;
    return height;
}

// The cache owns the result: the reference holds only until a later insert or clear evicts the
// entry, so don't keep it across another rowTexts() or layout() call. At a cost of at most 20,000
// each, ten of the longest bodies fit the bound of 200,000; an empty body costs 1, so that it
// counts too.
ChatDelegate::RowTexts &ChatDelegate::rowTexts(const jobs::JobMessage &message, int width) const
{
    const QPair<QString, int> key{message.id, width};
    if (RowTexts *kept = m_texts.object(key))
        return *kept;
    auto *texts = new RowTexts;
    texts->body = bodyLines(message.body, width);
    texts->bodyHeight = heightOf(texts->body);
    // The cost never exceeds the bound (bodies are cut first), so the cache keeps it.
    m_texts.insert(key, texts, std::max<qsizetype>(1, std::min<qsizetype>(message.body.size(),
                                                                          kMaxBodyLength)));
    return *texts;
}

// Measures without filling m_texts, so that working through old rows doesn't push out the texts of
// rows on screen. The shortcut must give what a full layout would: one line, also for an empty
// body.
int ChatDelegate::bodyHeight(const QString &body, int width) const
{
    const QString shown = shownBody(body);
    // Most messages are one short line: measuring its advance is much cheaper than a layout.
    if (!shown.contains(u'\n') && m_bodyMetrics.horizontalAdvance(shown) <= width)
        return m_lineSpacing;
    return heightOf(bodyLines(body, width));
}

ChatDelegate::Geometry ChatDelegate::layout(const QRect &rect, const jobs::JobMessage &message,
                                            bool own, bool exact) const
{
    Geometry g;
    const int available = rect.width() - 2 * kSideMargin;
    // Three quarters of the row, between 120 and 560. A row 800 wide gives 594, capped to 560,
    // with 536 for the text; a row 400 wide gives 294 and 270. The lower bound keeps the text
    // width positive in a very narrow view.
    const int bubbleWidth = std::min(kMaxBubbleWidth, std::max(120, available * 3 / 4));
    const int textWidth = bubbleWidth - 2 * kBubblePad;
    int textHeight = 0;
    // A kept height wins whatever `exact` says, so a row is measured once per width.
    const auto cached = m_heights.constFind({message.id, textWidth});
    if (cached != m_heights.cend()) {
        textHeight = *cached;
    } else if (exact) {
        // Measured by shaping the text once: the row's paint draws these same lines.
        textHeight = rowTexts(message, textWidth).bodyHeight;
        keepHeight(message.id, textWidth, textHeight);
        m_estimated.remove(message.id);
    } else {
        textHeight = estimatedBodyHeight(message.body, textWidth);
        // One width per id: an estimate at another width replaces the earlier one, and
        // measureEstimated() measures for the latest.
        m_estimated.insert(message.id, textWidth);
        if (!m_toldEstimates) {
            m_toldEstimates = true;
            // Told later: this runs inside the view's layout.
            QMetaObject::invokeMethod(const_cast<ChatDelegate *>(this),
                                      &ChatDelegate::estimatesMade, Qt::QueuedConnection);
        }
    }
    // QRect::right() is the last pixel inside, hence the + 1. In a row from 0 to 799 an own bubble
    // of 560 starts at 236 and ends at 795, leaving the margin of 4.
    const int left = own ? rect.right() - kSideMargin - bubbleWidth + 1 : rect.left() + kSideMargin;
    int y = rect.top() + kRowGap / 2;
    g.meta = QRect(left, y, bubbleWidth, kMetaHeight);
    y += kMetaHeight + 2;
    g.bubble = QRect(left, y, bubbleWidth, textHeight + 2 * kBubblePad);
    g.body = g.bubble.adjusted(kBubblePad, kBubblePad, -kBubblePad, -kBubblePad);
    y = g.bubble.bottom() + 1;
    for (qsizetype i = 0; i < message.files.size(); ++i) {
        y += kFileGap;
        const QRect file(left, y, bubbleWidth, kFileHeight);
        g.files.append(file);
        // A square of 28 with 4 above and below fills the file row's height of 36.
        g.downloads.append(QRect(file.right() - 8 - 28, file.top() + 4, 28, 28));
        y += kFileHeight;
    }
    if (own) {
        y += 2;
        g.receipt = QRect(left, y, bubbleWidth, kReceiptHeight);
        y += kReceiptHeight;
    }
    // With a line spacing of 20, a one-line message from someone else with one file adds up to 7 +
    // 18 + 2 + 44 + 4 + 36 + 7 = 118; as an own message the receipt adds 20.
    g.height = y - rect.top() + kRowGap / 2;
    return g;
}

QSize ChatDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const ChatModel *>(index.model());
    if (!model)
        return {};
    // The view may ask before it has given the row a width; 600 stands in then. The height is 0
    // because layout() reads only the width and the origin.
    const QRect rect(0, 0, option.rect.width() > 0 ? option.rect.width() : 600, 0);
    // With 1000 rows and a tail of 12, rows 988 and up are measured and the others may be
    // estimated.
    const bool exact = index.row() >= model->rowCount() - m_exactTail;
    const Geometry g = layout(rect, model->message(index.row()), model->isOwn(index.row()), exact);
    return {rect.width(), g.height};
}

void ChatDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                         const QModelIndex &index) const
{
    const auto *model = qobject_cast<const ChatModel *>(index.model());
    if (!model)
        return;
    const jobs::JobMessage &message = model->message(index.row());
    const bool own = model->isOwn(index.row());
    const Geometry g = layout(option.rect, message, own);
    const Language language = m_i18n.language();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    // Taken after layout(), which may itself insert into the cache. The bubble's inner width
    // equals the text width used there, so this finds the lines that were shaped for measuring.
    RowTexts &texts = rowTexts(message, g.body.width());

    // Author and time.
    painter->setFont(m_metaFont);
    painter->setPen(theme::colour(theme::kTextMuted));
    // Set on every paint since the time's format follows the language; the long-name cut bounds
    // what has to be shaped.
    texts.meta.set(message.author.left(200) + u" · "_s + formatDateTime(message.at, language),
                   m_metaFont, g.meta.width());
    texts.meta.draw(*painter, g.meta, own);

    // The bubble.
    ui::paintPanel(*painter, g.bubble, theme::kRadiusLarge,
                   own ? theme::withAlpha(theme::kAccent, 90) : theme::colour(theme::kBorder),
                   own ? theme::withAlpha(theme::kAccentBlue, 60)
                       : theme::colour(theme::kSurfaceRaised));
    painter->setFont(m_bodyFont);
    painter->setPen(theme::colour(theme::kTextPrimary));
    for (const auto &line : texts.body)
        line->draw(painter, g.body.topLeft());

    // Attachments.
    for (qsizetype i = 0; i < message.files.size(); ++i) {
        const jobs::JobFile &file = message.files.at(i);
        const QRect row = g.files.at(i);
        ui::paintPanel(*painter, row, theme::kRadiusMedium, theme::colour(theme::kBorder),
                       theme::colour(theme::kSurface));
        const QPixmap icon = ui::Icon::pixmap(file.downloadable ? u"paperclip"_s : u"lock"_s,
                                              kIconPx, theme::colour(theme::kTextMuted),
                                              painter->device()->devicePixelRatioF());
        painter->drawPixmap(row.left() + 10, row.center().y() - kIconPx / 2, icon);
        const QRect download = g.downloads.at(i);
        const int textLeft = row.left() + 10 + kIconPx + 8;
        const QString trailing = file.downloadable ? QString() : m_i18n.t(u"job.afterPayment"_s);
        const int trailingWidth = file.downloadable
                                      ? download.width() + 8
                                      : QFontMetrics(m_metaFont).horizontalAdvance(trailing) + 12;
        const QRect text(textLeft, row.top(), std::max(0, row.right() - trailingWidth - textLeft),
                         row.height());
        // A fresh cache entry has no file texts yet; they are created here at the first paint.
        if (texts.files.size() != message.files.size())
            texts.files.resize(message.files.size());
        RowTexts::File &shaped = texts.files[i];
        const QString size = formatSize(file.ref.size, language);
        // The size is shaped first because its width decides how much room the name gets: of 300
        // pixels with a size of 50, the name may take 250 and loses its middle beyond that,
        // keeping the file extension. The size is then drawn right where the name ends.
        shaped.size.set(size, m_metaFont);
        shaped.name.set(file.ref.name.left(300) + u"  "_s, m_fileFont,
                        std::max(0, text.width() - qRound(shaped.size.width())),
                        Qt::ElideMiddle);
        painter->setFont(m_fileFont);
        painter->setPen(theme::colour(theme::kTextPrimary));
        shaped.name.draw(*painter, text);
        painter->setFont(m_metaFont);
        painter->setPen(theme::colour(theme::kTextMuted));
        shaped.size.draw(*painter, QRectF(text.adjusted(qRound(shaped.name.width()), 0, 0, 0)));
        // The callback may be unset. No value means no bar and the arrow in its normal colour.
        const std::optional<double> progress = m_progress ? m_progress(file.ref.id) : std::nullopt;
        if (file.downloadable) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(theme::colour(theme::kSurfaceHover));
            painter->drawRoundedRect(download, theme::kRadiusSmall, theme::kRadiusSmall);
            const QPixmap arrow =
                ui::Icon::pixmap(u"download"_s, kIconPx,
                                 theme::colour(progress ? theme::kTextSubtle : theme::kAccent),
                                 painter->device()->devicePixelRatioF());
            painter->drawPixmap(download.center().x() - kIconPx / 2 + 1,
                                download.center().y() - kIconPx / 2 + 1, arrow);
        } else {
            // Drawn with the caption font and muted colour set for the size above; trailingWidth
            // was measured with that same font.
            painter->drawText(row.adjusted(0, 0, -10, 0), Qt::AlignRight | Qt::AlignVCenter,
                              trailing);
        }
        if (progress) {
            const QRectF track(row.left() + 10, row.bottom() - 4, row.width() - 20, 3);
            painter->setPen(Qt::NoPen);
            painter->setBrush(theme::colour(theme::kSurfaceHover));
            painter->drawRoundedRect(track, 1.5, 1.5);
            // The gradient spans the whole track, not just the filled part, so a colour stays in
            // place while the bar grows. In a row 560 wide the track is 540, and a progress of
            // 0.25 fills 135.
            QLinearGradient fill(track.topLeft(), track.topRight());
            fill.setColorAt(0, theme::colour(theme::kGradientStart));
            fill.setColorAt(1, theme::colour(theme::kGradientEnd));
            painter->setBrush(fill);
            painter->drawRoundedRect(
                QRectF(track.topLeft(),
                       QSizeF(track.width() * std::clamp(*progress, 0.0, 1.0), track.height())),
                1.5, 1.5);
        }
    }

    // The receipt, under own messages only.
    if (own) {
        const bool read = message.readByOther;
        painter->setFont(m_metaFont);
        painter->setPen(theme::colour(read ? theme::kAccent : theme::kTextMuted));
        // The text depends only on the read state and the language, so two shaped texts serve all
        // rows.
        ui::ShapedText &receipt = m_receipts[read ? 1 : 0];
        receipt.set((read ? u"✓✓ "_s : u"✓ "_s) + m_i18n.t(read ? u"job.read"_s : u"job.notRead"_s),
                    m_metaFont);
        receipt.draw(*painter, g.receipt, true);
    }

    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(theme::colour(theme::kFocusRing), 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(g.bubble).adjusted(-2, -2, 2, 2), theme::kRadiusLarge,
                                 theme::kRadiusLarge);
    }
    painter->restore();
}

bool ChatDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                               const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const auto *chat = qobject_cast<const ChatModel *>(model);
    if (!chat || event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const jobs::JobMessage &message = chat->message(index.row());
    // Laid out from the same rectangle as in paint(), so the hit areas are those on screen.
    const Geometry g = layout(option.rect, message, chat->isOwn(index.row()));
    for (qsizetype i = 0; i < message.files.size(); ++i) {
        // Files that cannot be downloaded have a rectangle in `downloads` as well, so the flag has
        // to be tested too.
        if (message.files.at(i).downloadable
            && g.downloads.at(i).contains(mouse->position().toPoint())) {
            Q_EMIT downloadRequested(message.files.at(i));
            return true;
        }
    }
    return false;
}

bool ChatDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                             const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const auto *chat = qobject_cast<const ChatModel *>(index.model());
    if (!chat || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const jobs::JobMessage &message = chat->message(index.row());
    const Geometry g = layout(option.rect, message, chat->isOwn(index.row()));
    for (qsizetype i = 0; i < message.files.size(); ++i) {
        // Tested against the whole file row first, since the download square lies inside it.
        // Elsewhere on the row the tip gives the name, which the painted row may have shortened.
        if (g.files.at(i).contains(event->pos())) {
            const QString tip = g.downloads.at(i).contains(event->pos())
                                    ? m_i18n.t(u"common.download"_s)
                                    : message.files.at(i).ref.name.left(300);
            QToolTip::showText(event->globalPos(), ui::plainToolTip(tip), view);
            return true;
        }
    }
    // Over the rest of the message a tip left from a file row is taken down, and the event counts
    // as handled.
    QToolTip::hideText();
    return true;
}

} // namespace orv
