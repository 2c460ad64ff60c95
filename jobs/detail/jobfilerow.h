#pragma once

#include "jobs/records/jobrecord.h"

#include <QtWidgets/QWidget>

#include <optional>

class QLabel;

namespace orv {

class I18nProvider;

namespace ui {
class Button;
class ProgressBar;
} // namespace ui

// One file of a job: a file icon (a lock while it may not be downloaded), the name (elided, the
// whole name as hover text), under it the size and the date, a progress bar while it downloads,
// and a Download button (busy while it runs), or "Download available after payment." when the
// file may not be downloaded yet. Every text is plain. Main thread only.
class JobFileRow final : public QWidget {
    Q_OBJECT

public:
    explicit JobFileRow(const jobs::JobFile &file, QWidget *parent = nullptr);

    // Shows the file in the language of `i18n`, with its download progress when running.
    void render(const I18nProvider &i18n, std::optional<double> progress);

    [[nodiscard]] const jobs::JobFile &file() const { return m_file; }
    [[nodiscard]] ui::Button *downloadButton() const { return m_download; }
    [[nodiscard]] ui::ProgressBar *progressBar() const { return m_progress; }
    [[nodiscard]] QLabel *lockedLabel() const { return m_locked; }
    [[nodiscard]] QString meta() const;

Q_SIGNALS:
    void downloadClicked(const orv::jobs::JobFile &file);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    jobs::JobFile m_file;
    QLabel *m_icon;
    QLabel *m_name;
    QLabel *m_meta;
    ui::ProgressBar *m_progress;
    ui::Button *m_download;
    QLabel *m_locked;
};

} // namespace orv
