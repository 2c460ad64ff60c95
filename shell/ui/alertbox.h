#pragma once

#include <QtCore/QString>
#include <QtWidgets/QFrame>

class QLabel;

namespace orv::ui {

class IconButton;

// A framed notice inside a page or form: an icon in the tone's colour, an optional bold title and
// the text (both plain text, wrapped). Error boxes present themselves to screen readers as alerts
// and are announced assertively when shown or changed; the other tones as status, politely.
//
// With `setClosable(true)` a close button hides the box and emits `closed`. Its accessible name
// is "Chiudi" until the owner names it in the current language (closeButton()->setLabel, bound
// through ui::LiveTexts).
class AlertBox final : public QFrame {
    Q_OBJECT

public:
    enum class Tone { Info, Success, Warning, Error };

    explicit AlertBox(Tone tone = Tone::Info, const QString &text = {}, QWidget *parent = nullptr);

    void setTone(Tone tone);
    [[nodiscard]] Tone tone() const { return m_tone; }
    void setTitle(const QString &title);
    [[nodiscard]] QString title() const;
    void setText(const QString &text);
    [[nodiscard]] QString text() const;
    void setClosable(bool closable);
    [[nodiscard]] bool isClosable() const;
    [[nodiscard]] IconButton *closeButton() const { return m_close; }

    // The icon name of a tone.
    [[nodiscard]] static QString iconNameFor(Tone tone);

Q_SIGNALS:
    // The user closed the box; it is already hidden.
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    [[nodiscard]] QColor toneColour() const;
    void refresh();
    void announce();

    Tone m_tone;
    QLabel *m_icon;
    QLabel *m_title;
    QLabel *m_text;
    IconButton *m_close;
    bool m_announcePending = false;
};

} // namespace orv::ui
