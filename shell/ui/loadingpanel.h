#pragma once

#include <QtCore/QString>
#include <QtWidgets/QWidget>

class QLabel;

namespace orv::ui {

class Spinner;

// "Loading": a spinner with a short text beside it, centred in the space it gets. The text (plain)
// is also its accessible name.
class LoadingPanel final : public QWidget {
    Q_OBJECT

public:
    explicit LoadingPanel(const QString &text = {}, QWidget *parent = nullptr);

    void setText(const QString &text);
    [[nodiscard]] QString text() const;
    [[nodiscard]] Spinner *spinner() const { return m_spinner; }

private:
    Spinner *m_spinner;
    QLabel *m_text;
};

} // namespace orv::ui
