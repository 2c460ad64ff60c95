#include "requests/widgets/vehicletypetabs.h"

#include "core/i18n/i18nprovider.h"
#include "shell/ui/focusring.h"
#include "shell/ui/icon.h"
#include "shell/ui/mnemonic.h"
#include "shell/ui/theme.h"

#include <QtGui/QPainter>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

constexpr int kTabHeight = 40;
constexpr int kPadding = 14;
constexpr int kIconPx = 18;
constexpr int kGap = 8;
constexpr int kBadgeHeight = 18;
constexpr int kBadgePadding = 6;

} // namespace

// One tab: pictogram, label and an optional count badge, drawn as one button so that a click
// anywhere on it chooses the type and screen readers read the label.
class VehicleTypeTab final : public QAbstractButton {
public:
    VehicleTypeTab(VehicleType type, QWidget *parent)
        : QAbstractButton(parent)
        , m_type(type)
    {
        setCheckable(true);
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setObjectName(u"type-tab-"_s + vehicleTypeKey(type));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    [[nodiscard]] VehicleType type() const { return m_type; }

    void setLabel(const QString &label)
    {
        m_label = label;
        setText(ui::escapeMnemonic(label));
        updateGeometry();
        update();
    }

    void setCount(qsizetype count)
    {
        m_badge = count == 0 ? QString() : QString::number(count);
        setAccessibleDescription(m_badge);
        updateGeometry();
        update();
    }
    [[nodiscard]] QString badge() const { return m_badge; }

    QSize sizeHint() const override
    {
        const QFont widest = theme::font(theme::kFontSmall, QFont::DemiBold);
        int w = 2 * kPadding + kIconPx + kGap + QFontMetrics(widest).horizontalAdvance(m_label) + 2;
        if (!m_badge.isEmpty())
            w += kGap + badgeWidth();
        return {w, kTabHeight};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool selected = isChecked();
        const QRectF body = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal r = theme::kRadiusMedium;
        if (selected) {
            painter.setPen(QPen(theme::colour(theme::kAccent), 1));
            painter.setBrush(theme::withAlpha(theme::kAccent, 24));
        } else {
            painter.setPen(QPen(theme::colour(underMouse() ? theme::kBorderHover
                                                           : theme::kBorderStrong),
                                1));
            painter.setBrush(theme::colour(underMouse() ? theme::kSurfaceHover
                                                        : theme::kSurfaceRaised));
        }
        painter.drawRoundedRect(body, r, r);

        const QColor fg = theme::colour(selected ? theme::kTextPrimary : theme::kTextSecondary);
        qreal x = kPadding;
        painter.drawPixmap(QPointF(x, (height() - kIconPx) / 2.0),
                           ui::Icon::pixmap(VehicleTypeTabs::pictogram(m_type), kIconPx,
                                            selected ? theme::colour(theme::kAccent) : fg,
                                            devicePixelRatioF()));
        x += kIconPx + kGap;

        const QFont font = theme::font(theme::kFontSmall,
                                       selected ? QFont::DemiBold : QFont::Medium);
        const QFontMetrics fm(font);
        const int badgeRoom = m_badge.isEmpty() ? 0 : kGap + badgeWidth();
        const QString shown = fm.elidedText(m_label, Qt::ElideRight,
                                            int(width() - x - kPadding - badgeRoom));
        painter.setFont(font);
        painter.setPen(fg);
        const int textWidth = fm.horizontalAdvance(shown);
        painter.drawText(QRectF(x, 0, textWidth + 1, height()),
                         Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
        x += textWidth + kGap;

        if (!m_badge.isEmpty()) {
            const QRectF pill(x, (height() - kBadgeHeight) / 2.0, badgeWidth(), kBadgeHeight);
            painter.setPen(Qt::NoPen);
            painter.setBrush(selected ? theme::colour(theme::kAccent)
                                      : theme::colour(theme::kSurfacePressed));
            painter.drawRoundedRect(pill, kBadgeHeight / 2.0, kBadgeHeight / 2.0);
            painter.setFont(theme::font(theme::kFontCaption, QFont::DemiBold));
            painter.setPen(selected ? theme::colour(theme::kTextOnAccent) : fg);
            painter.drawText(pill, Qt::AlignCenter | Qt::TextSingleLine, m_badge);
        }
        if (ui::showsFocusRing(this))
            ui::paintFocusRing(painter, body, r);
    }

private:
    [[nodiscard]] int badgeWidth() const
    {
        const QFontMetrics fm(theme::font(theme::kFontCaption, QFont::DemiBold));
        return std::max(kBadgeHeight, fm.horizontalAdvance(m_badge) + 2 * kBadgePadding);
    }

    VehicleType m_type;
    QString m_label;
    QString m_badge;
};

VehicleTypeTabs::VehicleTypeTabs(I18nProvider &i18n, QWidget *parent)
    : QWidget(parent)
    , m_i18n(i18n)
    , m_row(new QHBoxLayout(this))
{
    setObjectName(u"vehicle-type-tabs"_s);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(theme::kSpace2);
    m_row->addStretch();
    connect(&m_i18n, &I18nProvider::languageChanged, this, &VehicleTypeTabs::relabel);
}

void VehicleTypeTabs::setTypes(const QList<VehicleType> &types, const QList<qsizetype> &counts)
{
    QList<qsizetype> order;
    for (qsizetype i = 0; i < types.size(); ++i)
        order.append(i);
    std::ranges::stable_sort(order, {}, [&types](qsizetype i) { return types[i]; });
    QList<VehicleType> sorted;
    for (const qsizetype i : order)
        sorted.append(types[i]);

    // The owner usually hands the same types in again from inside a tab's click; keep those tabs
    // alive and only rebuild when the set of types really changed.
    if (sorted != this->types()) {
        for (VehicleTypeTab *tab : std::as_const(m_tabs)) {
            m_row->removeWidget(tab);
            tab->hide();
            tab->deleteLater();
        }
        m_tabs.clear();
        for (const VehicleType type : std::as_const(sorted)) {
            auto *tab = new VehicleTypeTab(type, this);
            connect(tab, &QAbstractButton::clicked, this, [this, tab] {
                // The owner decides; until then the tab shows the type that is current.
                tab->setChecked(m_current == tab->type());
                Q_EMIT typeChosen(tab->type());
            });
            m_row->insertWidget(int(m_tabs.size()), tab);
            m_tabs.append(tab);
        }
        relabel();
    }
    for (qsizetype k = 0; k < order.size(); ++k) {
        const qsizetype i = order[k];
        m_tabs[k]->setCount(i < counts.size() ? counts[i] : 0);
        m_tabs[k]->setChecked(m_current == m_tabs[k]->type());
    }
}

void VehicleTypeTabs::setCurrent(std::optional<VehicleType> type)
{
    m_current = type;
    for (VehicleTypeTab *tab : std::as_const(m_tabs))
        tab->setChecked(m_current == tab->type());
}

QList<VehicleType> VehicleTypeTabs::types() const
{
    QList<VehicleType> shown;
    for (const VehicleTypeTab *tab : m_tabs)
        shown.append(tab->type());
    return shown;
}

QAbstractButton *VehicleTypeTabs::tab(VehicleType type) const
{
    for (VehicleTypeTab *tab : m_tabs) {
        if (tab->type() == type)
            return tab;
    }
    return nullptr;
}

QString VehicleTypeTabs::badgeText(VehicleType type) const
{
    for (const VehicleTypeTab *tab : m_tabs) {
        if (tab->type() == type)
            return tab->badge();
    }
    return {};
}

QString VehicleTypeTabs::pictogram(VehicleType type)
{
    switch (type) {
    case VehicleType::Car:
        return u"car"_s;
    case VehicleType::Bike:
        return u"bike"_s;
    case VehicleType::Truck:
        return u"truck"_s;
    case VehicleType::Bus:
        return u"bus"_s;
    case VehicleType::Agriculture:
        return u"tractor"_s;
    case VehicleType::Construction:
        return u"excavator"_s;
    }
    return {};
}

void VehicleTypeTabs::relabel()
{
    for (VehicleTypeTab *tab : std::as_const(m_tabs))
        tab->setLabel(m_i18n.t(u"type."_s + vehicleTypeKey(tab->type())));
}

} // namespace orv
