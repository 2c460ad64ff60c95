#pragma once

#include "shell/ui/plainlabel.h"
#include "shell/ui/theme.h"

#include <QtCore/QString>

namespace orv::ui {

// A small rounded label in one of the nine tones, optionally led by a dot of the tone's colour.
// The text is always plain (state labels come from the server).
class StatusBadge final : public PlainLabel {
    Q_OBJECT

public:
    explicit StatusBadge(const QString &text = {}, theme::Tone tone = theme::Tone::Slate,
                         QWidget *parent = nullptr);

    void setTone(theme::Tone tone);
    [[nodiscard]] theme::Tone tone() const { return m_tone; }
    void setDot(bool dot);
    [[nodiscard]] bool hasDot() const { return m_dot; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyMargins();

    theme::Tone m_tone;
    bool m_dot = false;
};

} // namespace orv::ui
