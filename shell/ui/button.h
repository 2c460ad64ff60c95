#pragma once

#include <QtCore/QString>
#include <QtCore/QTimer>
#include <QtWidgets/QPushButton>

namespace orv::ui {

// The application's push button, drawn from the theme.
//
// Variants: Primary is the main style (the cyan-to-blue gradient), one per view; Secondary the
// ordinary one; Ghost a quiet one without a frame; Danger and Success solid red and green.
// Sizes: Small, Medium (default), Large. A button may carry an icon (a name of ui::Icon) before
// its text, or only an icon (then it needs an accessible name), and may fill its row.
//
// Loading: `setLoading(true)` disables the button and turns a spinner in place of the icon (in
// place of the whole content when there is no icon); the button keeps its size. The enabled state
// it had before comes back with `setLoading(false)`.
//
// Keyboard: Space and Enter click it when it has the focus. It never acts as a dialog's default
// button unless it is declared the form's submit button (`setSubmit`).
//
// "&" in the text is a plain character (no keyboard mnemonic), see setText.
class Button final : public QPushButton {
    Q_OBJECT

public:
    enum class Variant { Primary, Secondary, Ghost, Danger, Success };
    enum class Size { Small, Medium, Large };

    explicit Button(const QString &text = {}, Variant variant = Variant::Primary,
                    QWidget *parent = nullptr);

    // Hides QAbstractButton::setText so that "&" is shown as written.
    void setText(const QString &text);
    // The text as shown.
    [[nodiscard]] QString label() const;

    void setVariant(Variant variant);
    [[nodiscard]] Variant variant() const { return m_variant; }
    void setButtonSize(Size size);
    [[nodiscard]] Size buttonSize() const { return m_size; }
    // An icon name of ui::Icon, or empty for none.
    void setIconName(const QString &name);
    [[nodiscard]] QString iconName() const { return m_iconName; }
    // Takes the whole width of its row.
    void setFullWidth(bool fullWidth);
    [[nodiscard]] bool isFullWidth() const { return m_fullWidth; }

    void setLoading(bool loading);
    [[nodiscard]] bool isLoading() const { return m_loading; }

    // The submit button of a form: Enter in a dialog activates it.
    void setSubmit(bool submit);
    [[nodiscard]] bool isSubmit() const { return isDefault(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Metrics {
        int height;
        int padding;
        int fontPx;
        int iconPx;
        int gap;
        int radius;
    };
    [[nodiscard]] static Metrics metrics(Size size);
    [[nodiscard]] QFont labelFont() const;
    [[nodiscard]] QColor foreground() const;
    void paintBody(QPainter &painter, const QRectF &body) const;

    Variant m_variant;
    Size m_size = Size::Medium;
    QString m_iconName;
    bool m_fullWidth = false;
    bool m_loading = false;
    bool m_enabledBeforeLoading = true;
    int m_spinAngle = 0;
    QTimer m_spinTimer;
};

} // namespace orv::ui
