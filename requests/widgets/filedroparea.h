#pragma once

#include "core/transfer/filetransfer.h"
#include "requests/wizard/fileentries.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

#include <functional>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace orv {

struct ShellContext;
class FileRow;

namespace ui {
class LiveTexts;
}

// Where the user gives files: a large area that works as a button (a click, Enter or Space opens
// the system's file chooser, several files at once) and takes files dragged onto it, highlighted
// while they hover; under it the rules line, when given, then one row per file of the list (see
// FileRow). The compact variant (the job detail, the conversation) is smaller and shows paper
// clips.
//
// The area only hands over what was chosen or dropped (`filesChosen`) and asks for removals
// (`removeRequested`); the owner checks the files, keeps the list and gives it back with
// `setEntries`. Dropped folders and addresses that are not files on this computer are refused
// at once, each with an error toast naming it.
//
// Disabled (while a submission runs), clicks, keys, drops, highlighting and the Remove buttons
// do nothing; the list itself stays readable. Texts are plain and follow the interface language
// until the owner sets its own title or hint. Main thread only; `context` outlives the area.
class FileDropArea final : public QWidget {
    Q_OBJECT

public:
    // Returns the paths the user chose; empty when cancelled.
    using Chooser = std::function<QStringList()>;

    FileDropArea(ShellContext &context, QWidget *parent = nullptr);

    void setEntries(const QList<FileEntry> &entries);
    [[nodiscard]] const QList<FileEntry> &entries() const { return m_entries; }
    // Not QWidget's: the area stops taking files, the list stays as it is.
    void setDisabled(bool disabled);
    [[nodiscard]] bool isDisabled() const { return m_disabled; }
    // Replace the default title ("Drop the original files here") and hint; the owner keeps them
    // in the current language from then on.
    void setTitle(const QString &title);
    void setHint(const QString &hint);
    // An empty text hides the rules line.
    void setRules(const QString &rules);
    void setCompact(bool compact);
    [[nodiscard]] bool isCompact() const { return m_compact; }
    // The system's file chooser unless replaced (tests).
    void setChooser(Chooser chooser);

    // Opens the chooser, as a click does; nothing while disabled.
    void choose();

    [[nodiscard]] QAbstractButton *zone() const;
    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QLabel *hintLabel() const { return m_hint; }
    [[nodiscard]] QLabel *rulesLabel() const { return m_rules; }
    [[nodiscard]] bool isHighlighted() const;
    // The rows shown, in list order.
    [[nodiscard]] const QList<FileRow *> &rows() const { return m_rows; }

Q_SIGNALS:
    void filesChosen(const QList<orv::LocalFile> &files);
    void removeRequested(const QString &key);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void showTitle(const QString &title);
    void showHint(const QString &hint);
    void renderRows();
    void applySize();
    void remove(const QString &key);
    void refuse(const QString &name, const QString &key);

    ShellContext &m_context;
    ui::LiveTexts *m_texts;
    class Zone;
    Zone *m_zone;
    QLabel *m_icon;
    QLabel *m_title;
    QLabel *m_hint;
    QLabel *m_rules;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
    QList<FileEntry> m_entries;
    QList<FileRow *> m_rows;
    Chooser m_chooser;
    bool m_disabled = false;
    bool m_compact = false;
};

} // namespace orv
