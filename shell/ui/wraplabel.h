#pragma once

#include "shell/ui/plainlabel.h"

namespace orv::ui {

// A plain-text label that wraps at word boundaries. Layouts ask a wrapped label for its height at
// the same widths many times per pass; the lines it keeps (see PlainLabel) answer them.
class WrapLabel : public PlainLabel {
    Q_OBJECT

public:
    explicit WrapLabel(QWidget *parent = nullptr);
    explicit WrapLabel(const QString &text, QWidget *parent = nullptr);
};

} // namespace orv::ui
