#include "shell/signin/accountlayout.h"

#include "core/i18n/i18nprovider.h"
#include "shell/signin/heropanel.h"
#include "shell/ui/livetexts.h"
#include "shell/ui/logo.h"
#include "shell/ui/segmentedcontrol.h"
#include "shell/ui/theme.h"

#include <QtCore/QEvent>
#include <QtGui/QPainter>
#include <QtGui/QRadialGradient>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLayout>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

constexpr int kTopRowHeight = 68;
constexpr int kHeroMinWidth = 440;
constexpr int kHeroMaxWidth = 640;
// Room around the column inside the scrolling area.
constexpr int kSideMargin = 24;
constexpr int kColumnTopMargin = 16;
constexpr int kColumnBottomMargin = 48;
constexpr int kItIndex = 0;
constexpr int kEnIndex = 1;

// The centred column: as wide as the room allows, up to kColumnWidth, and as tall as the page
// needs at that width. It places the page itself rather than through a layout: a layout item
// with an alignment would ask the page's height for the whole room's width (fewer wrapped lines)
// and squeeze it.
class Column final : public QWidget {
public:
    Column() { setMaximumWidth(AccountLayout::kColumnWidth); }

    void setPage(QWidget *page)
    {
        m_page = page;
        if (page) {
            page->setParent(this);
            page->setGeometry(rect());
            page->show();
        }
        updateGeometry();
    }

    QSize sizeHint() const override
    {
        return {AccountLayout::kColumnWidth, heightForWidth(AccountLayout::kColumnWidth)};
    }
    QSize minimumSizeHint() const override
    {
        return {0, m_page ? m_page->minimumSizeHint().height() : 0};
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        return m_page ? m_page->heightForWidth(qMin(width, AccountLayout::kColumnWidth)) : 0;
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        if (m_page)
            m_page->setGeometry(rect());
    }
    bool event(QEvent *event) override
    {
        // The page's hints changed (it has no layout above it to tell). Laying the canvas out at
        // once saves the round trips of posted layout requests, so no frame shows the page
        // squeezed.
        if (event->type() == QEvent::LayoutRequest) {
            updateGeometry();
            if (QLayout *around = parentWidget() ? parentWidget()->layout() : nullptr)
                around->activate();
        }
        return QWidget::event(event);
    }

private:
    QPointer<QWidget> m_page;
};

} // namespace

AccountLayout::AccountLayout(I18nProvider &i18n, QWidget *parent)
    : QWidget(parent)
    , m_i18n(i18n)
    , m_hero(new HeroPanel(i18n, this))
    , m_side(new QWidget(this))
    , m_brand(new QWidget)
    , m_language(new ui::SegmentedControl)
    , m_scroll(new QScrollArea)
    , m_column(new Column)
{
    setObjectName(u"account-layout"_s);
    auto *columns = new QHBoxLayout(this);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    columns->addWidget(m_hero);
    columns->addWidget(m_side, 1);

    auto *side = new QVBoxLayout(m_side);
    side->setContentsMargins(0, 0, 0, 0);
    side->setSpacing(0);

    auto *top = new QWidget;
    top->setFixedHeight(kTopRowHeight);
    auto *topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(kSideMargin, 0, kSideMargin, 0);
    auto *brandRow = new QHBoxLayout(m_brand);
    brandRow->setContentsMargins(0, 0, 0, 0);
    brandRow->setSpacing(theme::kSpace2 + 2);
    brandRow->addWidget(new ui::LogoMark(28, m_brand));
    brandRow->addWidget(new ui::Wordmark(15, m_brand));
    topRow->addWidget(m_brand);
    topRow->addStretch(1);
    m_language->setObjectName(u"language"_s);
    m_language->addSegment(u"IT"_s, u"it"_s);
    m_language->addSegment(u"EN"_s, u"en"_s);
    m_language->segmentButton(kItIndex)->setObjectName(u"lang-it"_s);
    m_language->segmentButton(kEnIndex)->setObjectName(u"lang-en"_s);
    topRow->addWidget(m_language);
    side->addWidget(top);

    m_scroll->setObjectName(u"account-scroll"_s);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The page's controls are the keyboard's stops, not the area around them.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The layout paints the background (with its glow); the scrolling area stays see-through.
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *canvas = new QWidget;
    auto *canvasLayout = new QVBoxLayout(canvas);
    canvasLayout->setContentsMargins(kSideMargin, kColumnTopMargin, kSideMargin,
                                     kColumnBottomMargin);
    canvasLayout->addStretch(1);
    canvasLayout->addWidget(m_column, 0, Qt::AlignHCenter);
    canvasLayout->addStretch(2);
    m_scroll->setWidget(canvas);
    // setWidget turns the background filling of the widget on.
    canvas->setAutoFillBackground(false);
    side->addWidget(m_scroll, 1);

    connect(m_language, &ui::SegmentedControl::currentChanged, this, [this](int index) {
        const QString lang = index == kEnIndex ? u"en"_s : u"it"_s;
        if (lang != m_i18n.lang())
            m_i18n.setLang(lang);
    });
    // Drawn now and again in every new language.
    (new ui::LiveTexts(m_i18n, this))->bind(this, u"texts"_s, [this] { showLanguage(); });
    applyWidth();
}

void AccountLayout::setPage(QWidget *page)
{
    if (m_page) {
        m_page->hide();
        m_page->deleteLater();
    }
    m_page = page;
    static_cast<Column *>(m_column)->setPage(page);
}

void AccountLayout::showLanguage()
{
    m_language->setCurrentIndex(m_i18n.lang() == u"en" ? kEnIndex : kItIndex);
}

void AccountLayout::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyWidth();
}

void AccountLayout::applyWidth()
{
    m_narrow = theme::isNarrow(width());
    m_hero->setVisible(!m_narrow);
    if (!m_narrow)
        m_hero->setFixedWidth(qBound(kHeroMinWidth, width() * 45 / 100, kHeroMaxWidth));
    // On wide windows the hero carries the brand; the row keeps its height without it.
    m_brand->setVisible(m_narrow);
}

void AccountLayout::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF side = QRectF(m_side->geometry());
    painter.fillRect(rect(), theme::colour(theme::kBackground));
    // A soft accent glow above the form.
    QRadialGradient glow(QPointF(side.center().x(), side.top() - side.height() * 0.1),
                         qMax(side.width(), 600.0) * 0.75);
    glow.setColorAt(0, theme::withAlpha(theme::kAccentBlue, 34));
    glow.setColorAt(1, theme::withAlpha(theme::kAccentBlue, 0));
    painter.fillRect(side, glow);
}

} // namespace orv
