#pragma once

#include <QtWidgets/QWidget>

class QLabel;

namespace orv {

struct ShellContext;

namespace ui {
class Button;
}

// A card with a large "404" (or the name of a screen that is not part of this build yet), a
// title, a text and a link back to the dashboard.
class NotFoundPage final : public QWidget {
    Q_OBJECT
public:
    // `headlineKey` empty: the not-found screen with "404"; otherwise the catalogue key of the
    // screen's name, shown in its place.
    explicit NotFoundPage(ShellContext &context, const QString &headlineKey = {},
                          QWidget *parent = nullptr);

private:
    ShellContext &m_context;
    QString m_headlineKey;
    QLabel *m_headline;
    QLabel *m_title;
    QLabel *m_text;
    ui::Button *m_home;
};

} // namespace orv
