#pragma once

#include <QtWidgets/QWidget>

namespace orv {

struct ShellContext;
class FileDropArea;
class StepCard;

// Step 4 of the request wizard: "Original files", the file drop area with the upload rules
// under it, and the list of files. The owner binds the area (entries, disabled, its signals).
// Texts follow the interface language. Main thread only; `context` outlives the step.
class FilesStep final : public QWidget {
    Q_OBJECT

public:
    explicit FilesStep(ShellContext &context, QWidget *parent = nullptr);

    [[nodiscard]] FileDropArea *dropArea() const { return m_area; }
    [[nodiscard]] StepCard *card() const { return m_card; }

private:
    StepCard *m_card;
    FileDropArea *m_area;
};

} // namespace orv
