#pragma once

#include <QtWidgets/QLabel>

namespace orv::ui {

// A plain-text label that wraps at word boundaries and remembers its height for the last widths
// it was asked about. Layouts ask a wrapped label for its height at the same width many times per
// pass, and QLabel shapes the whole text again for every question.
class WrapLabel : public QLabel {
    Q_OBJECT

public:
    explicit WrapLabel(QWidget *parent = nullptr);
    explicit WrapLabel(const QString &text, QWidget *parent = nullptr);

    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent *event) override;

private:
    struct Entry {
        int width = -1;
        int height = 0;
    };
    mutable QString m_measuredText;
    mutable Entry m_entries[2];
    mutable int m_next = 0;
};

} // namespace orv::ui
