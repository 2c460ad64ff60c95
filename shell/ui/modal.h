#pragma once

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtWidgets/QWidget>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace orv::ui {

class Card;
class IconButton;

// A modal dialog drawn inside the window: a dimmed backdrop over the whole window and a centred
// panel with the title and a close button (accessible name "Chiudi" until the owner
// names it in the current language through closeButton()) at the
// top, a scrolling body and an optional footer of buttons, right-aligned.
//
// It is a child of `host`'s window and lives as long as the caller keeps it (closing only hides
// it). While it is open the page behind gets no input: clicks land on the backdrop, the wheel
// does not reach the page, and Tab cycles inside the panel.
//
// Closing: Escape, a click on the backdrop and the close button dismiss it (`dismissed`, then
// `closed`); `finish` closes it without counting as a dismissal (`closed` only). In every case
// the focus goes back to the widget that had it when the dialog opened, if it still exists.
//
// Focus: 30 ms after opening, the focus moves to the widget set with `setInitialFocus`, otherwise
// to the first widget of the body that takes the focus with Tab, otherwise it stays on the dialog.
class Modal final : public QWidget {
    Q_OBJECT

public:
    enum class Width { Small, Medium, Large, ExtraLarge };
    static constexpr int kInitialFocusDelayMs = 30;

    explicit Modal(QWidget *host, Width width = Width::Medium);

    void setTitle(const QString &title);
    [[nodiscard]] QString title() const;
    void setDialogWidth(Width width);
    [[nodiscard]] Width dialogWidth() const { return m_width; }
    // The panel's width in pixels for a width class (the window may make it narrower).
    [[nodiscard]] static int pixelWidth(Width width);

    // Where the content goes.
    [[nodiscard]] QWidget *body() const { return m_body; }
    [[nodiscard]] QVBoxLayout *bodyLayout() const { return m_bodyLayout; }
    // Adds a widget (typically a ui::Button) to the footer, after the ones already there; the
    // footer shows once it has one.
    void addFooterWidget(QWidget *widget);
    void setInitialFocus(QWidget *widget);
    [[nodiscard]] IconButton *closeButton() const { return m_close; }
    [[nodiscard]] QWidget *panel() const;

    [[nodiscard]] bool isOpen() const { return m_open; }

public Q_SLOTS:
    void open();
    // Closes as the user would: emits `dismissed`, then `closed`.
    void dismiss();
    // Closes after the dialog did its job: emits `closed` only.
    void finish();

Q_SIGNALS:
    void opened();
    void dismissed();
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void closeModal(bool dismissedByUser);
    void placePanel();
    void moveInitialFocus();
    [[nodiscard]] QList<QWidget *> tabStops() const;

    Width m_width;
    Card *m_panel;
    QLabel *m_title;
    IconButton *m_close;
    QScrollArea *m_scroll;
    QWidget *m_body;
    QVBoxLayout *m_bodyLayout;
    QWidget *m_footer;
    QHBoxLayout *m_footerLayout;
    QPointer<QWidget> m_initialFocus;
    QPointer<QWidget> m_returnFocus;
    bool m_open = false;
    // Tells a late focus timer from an earlier opening apart from the current one.
    quint64 m_openCount = 0;
};

} // namespace orv::ui
