#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QScrollArea;

namespace orv {

class HeroPanel;
class I18nProvider;

namespace ui {
class SegmentedControl;
}

// The frame of the account screens. On wide windows (content width from 1024 px) two columns:
// the hero panel at the left, the form side at the right; on narrow windows the form side alone.
// The form side has a top row (the logo mark with the wordmark, shown on narrow windows only; on
// wide ones the row keeps its height without them) with the IT/EN language switch at its right
// end, and under it a scrolling area whose centred column, at most kColumnWidth wide, holds the
// page. The switch shows the current language and changes it at once.
//
// `i18n` must outlive the layout. UI thread only.
class AccountLayout final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kColumnWidth = 420;

    explicit AccountLayout(I18nProvider &i18n, QWidget *parent = nullptr);

    // Shows `page` in the column; the previous page is hidden and deleted later (it may be the
    // one whose code is running now).
    void setPage(QWidget *page);
    [[nodiscard]] QWidget *page() const { return m_page; }

    [[nodiscard]] bool isNarrow() const { return m_narrow; }
    [[nodiscard]] HeroPanel *heroPanel() const { return m_hero; }
    [[nodiscard]] QWidget *brand() const { return m_brand; }
    [[nodiscard]] ui::SegmentedControl *languageSwitch() const { return m_language; }
    [[nodiscard]] QScrollArea *scrollArea() const { return m_scroll; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyWidth();
    void showLanguage();

    I18nProvider &m_i18n;
    HeroPanel *m_hero;
    QWidget *m_side;
    QWidget *m_brand;
    ui::SegmentedControl *m_language;
    QScrollArea *m_scroll;
    QWidget *m_column;
    QPointer<QWidget> m_page;
    bool m_narrow = false;
};

} // namespace orv
