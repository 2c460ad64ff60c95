#pragma once

#include <QtWidgets/QWidget>

class QLabel;

namespace orv {

class I18nProvider;

// The left column of the account layout on wide windows: the logo with the wordmark, the hero
// title and text, three points with an icon each, and at the bottom the line
// "© <year> Orvanta Global · <tagline>". Painted on the theme colour with soft gradient glows.
// The texts follow the interface language; `i18n` must outlive the panel.
class HeroPanel final : public QWidget {
    Q_OBJECT

public:
    explicit HeroPanel(I18nProvider &i18n, QWidget *parent = nullptr);

    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QLabel *bottomLine() const { return m_bottom; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void retranslate();

    I18nProvider &m_i18n;
    QLabel *m_title;
    QLabel *m_text;
    QList<QLabel *> m_points;
    QLabel *m_bottom;
};

} // namespace orv
