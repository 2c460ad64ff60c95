#pragma once

#include "jobs/records/jobrecord.h"
#include "shell/ui/shapedtext.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QCache>
#include <QtGui/QFont>
#include <QtGui/QFontMetrics>
#include <QtGui/QTextLayout>
#include <QtWidgets/QStyledItemDelegate>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orv {

class I18nProvider;

// The chat messages of a job as rows of a list view: no widget per message, so a conversation
// of a thousand messages scrolls as smoothly as one of ten. A new record with the same messages
// (a receipt turned read) only repaints; another set of messages resets the rows.
class ChatModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { OwnRole = Qt::UserRole + 1 };

    explicit ChatModel(QObject *parent = nullptr);

    void setMessages(QList<jobs::JobMessage> messages, const QString &userId);
    [[nodiscard]] const jobs::JobMessage &message(int row) const { return m_messages.at(row); }
    [[nodiscard]] bool isOwn(int row) const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index,
                                int role = Qt::DisplayRole) const override;

private:
    QList<jobs::JobMessage> m_messages;
    QString m_userId;
};

// Paints one message: the author and time above a bubble (own messages on the right in the
// accent tone, others on the left), the body with its line breaks, one compact row per
// attachment with a download control (or a lock and "after payment"), and under own messages
// the receipt. Every text is drawn as plain text; bodies are cut to kMaxBodyLength first.
// A click on an attachment's download control emits `downloadRequested`.
class ChatDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int kMaxBodyLength = 20'000;
    using ProgressOf = std::function<std::optional<double>(const QString &fileId)>;

    ChatDelegate(const I18nProvider &i18n, ProgressOf progress, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // Forget measured heights (the messages or the language changed).
    void clearCache();

    // Rows that open on screen (the newest) are measured exactly as they are laid out; the
    // older ones get a height estimated from their length, so a long conversation opens without
    // laying out every message's text. measureEstimated() then measures up to `count` of them,
    // newest first, and gives their rows: the view lays those out again.
    // `height` is the view's: as many of the newest rows as can show in it are measured.
    void setViewHeight(int height);
    [[nodiscard]] QList<int> measureEstimated(const QAbstractItemModel *model, int count);
    [[nodiscard]] bool hasEstimates() const { return !m_estimated.isEmpty(); }

Q_SIGNALS:
    void downloadRequested(const orv::jobs::JobFile &file);
    // A height was estimated since the last measureEstimated() that left none.
    void estimatesMade();

private:
    struct Geometry;
    struct RowTexts {
        // One layout per line of the body, positioned one under the other from the body's top.
        std::vector<std::unique_ptr<QTextLayout>> body;
        int bodyHeight = 0;
        // Shaped at the row's first paint.
        ui::ShapedText meta;
        struct File {
            ui::ShapedText name;
            ui::ShapedText size;
        };
        QList<File> files;
    };
    // `exact`: measure the body (and keep its height); otherwise use the kept height or an
    // estimate.
    [[nodiscard]] Geometry layout(const QRect &rect, const jobs::JobMessage &message, bool own,
                                  bool exact = true) const;
    // The body broken into lines at `width`, one layout per line of the text.
    [[nodiscard]] std::vector<std::unique_ptr<QTextLayout>> bodyLines(const QString &body,
                                                                      int width) const;
    [[nodiscard]] int bodyHeight(const QString &body, int width) const;
    [[nodiscard]] int heightOf(const std::vector<std::unique_ptr<QTextLayout>> &lines) const;
    [[nodiscard]] int estimatedBodyHeight(const QString &body, int width) const;
    // The shaped texts of a row on screen, made at its first measure or paint.
    RowTexts &rowTexts(const jobs::JobMessage &message, int width) const;

    const I18nProvider &m_i18n;
    ProgressOf m_progress;
    QFont m_bodyFont;
    QFont m_metaFont;
    QFont m_fileFont;
    QFontMetrics m_bodyMetrics;
    // Asked for every row of a long conversation: read once from the body font.
    int m_averageCharWidth;
    int m_lineSpacing;
    static constexpr qsizetype kMaxKeptHeights = 50'000;
    void keepHeight(const QString &id, int width, int height) const;
    mutable QHash<QPair<QString, int>, int> m_heights; // (message id, text width) → height
    // Ids of messages whose row height is an estimate, and the width it was made for.
    mutable QHash<QString, int> m_estimated;
    mutable bool m_toldEstimates = false;
    int m_exactTail = 8;
    // Shaping text is most of what a row costs: a row's texts are shaped once and kept while it
    // is likely on screen again; the cost is the body's length.
    static constexpr qsizetype kKeptTextCost = 200'000;
    mutable QCache<QPair<QString, int>, RowTexts> m_texts; // (message id, text width)
    // Read and unread; shaped again by themselves when the language changes their text.
    mutable ui::ShapedText m_receipts[2];
};

} // namespace orv
