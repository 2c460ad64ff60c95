#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

#include <algorithm>

namespace orv {

// One step of a request flow as the step indicator shows it.
struct WizardStep {
    QString key;
    QString label;
    QString value; // empty when none
    bool done = false;
};

// Where the step indicator stands: the current step is the first one not done (flows end with a
// step that is never done); the line behind the markers is filled up to it.
struct StepProgress {
    int current = 0;     // 0-based index of the current step
    double fraction = 0; // part of the line filled, 0 to 1
};

[[nodiscard]] inline StepProgress stepProgress(const QList<WizardStep> &steps)
{
    StepProgress progress;
    const auto count = int(steps.size());
    progress.current = count > 0 ? count - 1 : 0;
    for (int i = 0; i < count; ++i) {
        if (!steps[i].done) {
            progress.current = i;
            break;
        }
    }
    // The index is 0-based: counting from 1 would fill the line past its end on the last step.
    progress.fraction = double(progress.current) / double(std::max(count - 1, 1));
    return progress;
}

} // namespace orv
