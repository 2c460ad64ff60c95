#pragma once

#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

#include <functional>

class QHBoxLayout;
class QVBoxLayout;
class QListView;
class QPlainTextEdit;

namespace orv {

struct ScreenContext;
class ChatComposer;
class ChatDelegate;
class ChatModel;
class FileDownloads;
class JobDetailModel;

namespace ui {
class Button;
class EmptyState;
class IconButton;
class LiveTexts;
} // namespace ui

// The Chat tab: the conversation (a list view over ChatModel, scrolled to its end whenever the
// number of messages changes) or its empty state, and the composer under it: the pending
// attachments as chips (name, percentage while uploading, Remove), the attach button, the text
// field (Enter sends, Shift+Enter breaks the line, at most ChatComposer::kMaxLength characters)
// and the send button, disabled for blank text and busy while sending. From the keyboard, Enter
// on a message downloads its attachments. The composer's text and
// attachments live as long as the tab. Main thread only.
class ChatTab final : public QWidget {
    Q_OBJECT

public:
    using Chooser = std::function<QStringList()>;

    // `userId` gives the signed-in user's id, which tells own messages from the others.
    ChatTab(ScreenContext &context, JobDetailModel &model, FileDownloads &downloads,
            std::function<QString()> userId, QWidget *parent = nullptr);
    ~ChatTab() override;

    [[nodiscard]] ChatComposer &composer() const { return *m_composer; }
    [[nodiscard]] ChatModel &chatModel() const { return *m_chat; }
    [[nodiscard]] QListView *messageView() const { return m_view; }
    // Null until the conversation was empty once.
    [[nodiscard]] ui::EmptyState *emptyState() const { return m_empty; }
    [[nodiscard]] QPlainTextEdit *editor() const { return m_editor; }
    [[nodiscard]] ui::Button *sendButton() const { return m_send; }
    [[nodiscard]] ui::IconButton *attachButton() const { return m_attach; }
    [[nodiscard]] QWidget *chips() const { return m_chips; }
    // The system's file chooser unless replaced (tests).
    void setChooser(Chooser chooser) { m_chooser = std::move(chooser); }

    // Shows the record's messages again (the record or the user changed).
    void renderMessages();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void makeEmptyState();
    void renderComposer();
    void measureOlder();
    void renderChips();
    void fitEditor();
    void attach();

    ScreenContext &m_context;
    JobDetailModel &m_model;
    FileDownloads &m_downloads;
    ui::LiveTexts *m_texts;
    ChatModel *m_chat;
    ChatDelegate *m_delegate;
    static constexpr int kMeasureBatch = 80;
    // Whether the message view rests on its last row.
    bool m_atEnd = true;
    ChatComposer *m_composer;
    QListView *m_view;
    QVBoxLayout *m_column = nullptr;
    // Made the first time the conversation is empty.
    ui::EmptyState *m_empty = nullptr;
    QWidget *m_chips;
    QHBoxLayout *m_chipRow;
    ui::IconButton *m_attach;
    QPlainTextEdit *m_editor;
    ui::Button *m_send;
    Chooser m_chooser;
    std::function<QString()> m_userId;
    int m_shownCount = -1;
};

} // namespace orv
