#pragma once

#include "shell/ui/theme.h"

#include <QtCore/QString>

class QLabel;
class QVBoxLayout;
class QWidget;

// Small building blocks the Quote, Requests and Delivery tabs share. Every text is plain.
namespace orv::tabparts {

// A plain-text label in `style`, wrapped, with an object name when given.
[[nodiscard]] QLabel *label(QWidget *parent, const QString &text, theme::TextStyle style,
                            const QString &name = {});
// An icon of the shipped set, `size` pixels square, in `colour`.
[[nodiscard]] QLabel *icon(QWidget *parent, const QString &name, QRgb colour, int size = 18);
// A card with the usual padding; its column goes into `body`.
[[nodiscard]] QWidget *card(QWidget *parent, const QString &name, QVBoxLayout *&body);
// A framed box (a caption over a text whose line breaks are kept), as decisions and delivery
// notes are shown.
[[nodiscard]] QWidget *framedText(QWidget *parent, const QString &caption, const QString &text,
                                  const QString &name);

} // namespace orv::tabparts
