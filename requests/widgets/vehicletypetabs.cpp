/*
 * Turns a list of vehicle types into a sorted strip of tabs and reports clicks to the owner. The
 * position of a type in m_types is also the index of its tab, and clicks, counts, selection and
 * lookups all rely on that match. setTypes rebuilds the tabs when the sorted list differs, then
 * refreshes the counts and applies m_current again. A click ends in typeChosen, and the selection
 * moves when the owner calls setCurrent.
 */
#include "requests/widgets/vehicletypetabs.h"

#include "core/i18n/i18nprovider.h"
#include "shell/ui/livetexts.h"
#include "shell/ui/tabs.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace orv {

VehicleTypeTabs::VehicleTypeTabs(I18nProvider &i18n, QWidget *parent)
    : QWidget(parent)
    , m_i18n(i18n)
    , m_tabs(new ui::Tabs(this))
{
    setObjectName(u"vehicle-type-tabs"_s);
    m_tabs->setTabStyle(ui::Tabs::Style::Pills);
    // The owner decides the type (the cascade may refuse or clean up first).
    m_tabs->setSelectionFollowsUser(false);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_tabs);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(m_tabs, &ui::Tabs::activated, this, [this](int index) {
        if (index >= 0 && index < m_types.size())
            Q_EMIT typeChosen(m_types.at(index));
    });
    m_texts = new ui::LiveTexts(m_i18n, this);
}

void VehicleTypeTabs::setTypes(const QList<VehicleType> &types, const QList<qsizetype> &counts)
{
    // Sorts positions instead of the types themselves, so that a count can still be found by its
    // original place. If Car sorts before Truck, types {Truck, Car} with counts {3, 5} give the
    // order {1, 0}, and the tabs read Car 5, Truck 3.
    QList<qsizetype> order;
    for (qsizetype i = 0; i < types.size(); ++i)
        order.append(i);
    std::ranges::stable_sort(order, {}, [&types](qsizetype i) { return types[i]; });
    QList<VehicleType> sorted;
    for (const qsizetype i : order)
        sorted.append(types[i]);

    // The owner usually hands the same types in again from inside a tab's click; keep those tabs
    // alive and only rebuild when the set of types really changed.
    if (sorted != m_types) {
        // The label bindings capture a tab index, so they go while the old buttons can still be
        // looked up.
        for (int i = 0; i < m_tabs->count(); ++i)
            m_texts->unbind(m_tabs->tabButton(i));
        m_tabs->clear();
        m_types = sorted;
        for (const VehicleType type : std::as_const(m_types)) {
            const int index = m_tabs->addTab(QString(), u"type-"_s + vehicleTypeKey(type));
            m_tabs->setTabIcon(index, pictogram(type));
            const QString key = u"type."_s + vehicleTypeKey(type);
            m_texts->bind(m_tabs->tabButton(index), u"label"_s,
                          [this, index, key] { m_tabs->setTabLabel(index, m_i18n.t(key)); });
        }
    }
    // Runs for kept tabs too, since counts can change while the types stay the same.
    for (qsizetype k = 0; k < order.size(); ++k) {
        const qsizetype i = order[k];
        m_tabs->setTabCount(int(k), int(i < counts.size() ? counts[i] : 0));
    }
    setCurrent(m_current);
}

void VehicleTypeTabs::setCurrent(std::optional<VehicleType> type)
{
    // A type without a tab is still remembered: indexOf gives -1, so nothing is selected until a
    // later setTypes brings that type in.
    m_current = type;
    m_tabs->setCurrentIndex(type ? int(m_types.indexOf(*type)) : -1);
}

QList<VehicleType> VehicleTypeTabs::types() const
{
    return m_types;
}

QAbstractButton *VehicleTypeTabs::tab(VehicleType type) const
{
    return m_tabs->tabButton(int(m_types.indexOf(type)));
}

QString VehicleTypeTabs::badgeText(VehicleType type) const
{
    const int count = m_tabs->tabCount(int(m_types.indexOf(type)));
    return count == 0 ? QString() : QString::number(count);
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

} // namespace orv
