#pragma once

#include <QtWidgets/QWidget>

class QBoxLayout;
class QGridLayout;
class QLabel;
class QVBoxLayout;

namespace orv {

struct ScreenContext;
class FileDownloads;
class FileDropArea;
class JobDetailModel;
class JobFileRow;
class OriginalsSender;

namespace ui {
class Button;
class Card;
class LiveTexts;
} // namespace ui

// The Details tab: the vehicle as submitted with the agreed tier, the notes and the requested
// functions with their modes; beside it the original files with their downloads and, while the
// job still takes them (received, waiting, working), the compact drop area for a new original
// version with its Send button. Side by side when wide, one under the other when narrow.
// Redrawn from the model at every change of the record, the modes or the language.
class DetailsTab final : public QWidget {
    Q_OBJECT

public:
    DetailsTab(ScreenContext &context, JobDetailModel &model, OriginalsSender &originals,
               FileDownloads &downloads, QWidget *parent = nullptr);

    [[nodiscard]] FileDropArea *dropArea() const { return m_drop; }
    [[nodiscard]] ui::Button *sendButton() const { return m_send; }
    [[nodiscard]] QList<JobFileRow *> fileRows() const;
    // The caption → value pairs of the vehicle card, in order (tests, screen readers).
    [[nodiscard]] QStringList vehicleLines() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void renderVehicle();
    void renderFiles();
    void renderSender();

    ScreenContext &m_context;
    JobDetailModel &m_model;
    OriginalsSender &m_originals;
    FileDownloads &m_downloads;
    ui::LiveTexts *m_texts;
    QBoxLayout *m_columns;
    ui::Card *m_vehicleCard;
    QVBoxLayout *m_vehicleBody;
    QWidget *m_vehicleContent = nullptr;
    ui::Card *m_filesCard;
    QVBoxLayout *m_fileList;
    FileDropArea *m_drop;
    ui::Button *m_send;
};

} // namespace orv
