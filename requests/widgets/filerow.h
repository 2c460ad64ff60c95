#pragma once

#include <QtCore/QString>
#include <QtWidgets/QWidget>

class QLabel;

namespace orv {

class I18nProvider;
struct FileEntry;

namespace ui {
class Button;
class ProgressBar;
} // namespace ui

// One file of a file drop area's list: a pictogram (a check mark in a circle once uploaded,
// otherwise a file, or a paper clip in the compact list), the name on one line (elided, the whole
// name as tooltip), under it the size and, after a middle dot, "Uploaded" or the error, a
// progress bar while the file is on its way, and a "Remove" button at the right. Every text is
// plain. Main thread only.
class FileRow final : public QWidget {
    Q_OBJECT

public:
    explicit FileRow(const QString &key, QWidget *parent = nullptr);

    [[nodiscard]] const QString &key() const { return m_key; }
    // Shows `entry` in the current language of `i18n`.
    void showEntry(const FileEntry &entry, const I18nProvider &i18n, bool compact);
    void setRemovable(bool removable);

    // What the user sees, for tests and layout.
    [[nodiscard]] QString name() const { return m_fullName; }
    [[nodiscard]] QLabel *nameLabel() const { return m_name; }
    [[nodiscard]] QString meta() const;
    [[nodiscard]] QString iconName() const { return m_iconName; }
    [[nodiscard]] ui::ProgressBar *progressBar() const { return m_progress; }
    [[nodiscard]] ui::Button *removeButton() const { return m_remove; }

Q_SIGNALS:
    void removeClicked(const QString &key);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_key;
    QString m_fullName;
    QString m_iconName;
    QLabel *m_icon;
    QLabel *m_name;
    QLabel *m_meta;
    ui::ProgressBar *m_progress;
    ui::Button *m_remove;
};

} // namespace orv
