#include "requests/widgets/vehiclefields.h"

#include "core/i18n/i18nprovider.h"
#include "shell/ui/field.h"
#include "shell/ui/listfield.h"
#include "shell/ui/theme.h"

#include <QtGui/QResizeEvent>
#include <QtWidgets/QGridLayout>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

// Below this width the four fields no longer fit side by side and go two per row.
constexpr int kTwoRowsWidth = 760;

struct LevelTexts {
    CascadeLevel level;
    const char16_t *name;
    const char16_t *icon;
    const char16_t *labelKey;
    const char16_t *placeholderKey;
};

constexpr std::array<LevelTexts, VehicleFields::kLevels> kTexts{{
    {CascadeLevel::Brand, u"brand", u"factory", u"wiz.brand", u"wiz.selectBrand"},
    {CascadeLevel::Model, u"model", u"car", u"wiz.model", u"wiz.selectModel"},
    {CascadeLevel::Engine, u"engine", u"settings", u"wiz.engine", u"wiz.selectEngine"},
    {CascadeLevel::Ecu, u"ecu", u"chip", u"wiz.ecu", u"wiz.selectEcu"},
}};

QString text(const char16_t *literal)
{
    return QString::fromUtf16(literal);
}

} // namespace

VehicleFields::VehicleFields(VehicleCascade &cascade, I18nProvider &i18n, QWidget *parent)
    : QWidget(parent)
    , m_cascade(cascade)
    , m_i18n(i18n)
    , m_grid(new QGridLayout(this))
{
    setObjectName(u"vehicle-fields"_s);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(theme::kSpace4);
    m_grid->setVerticalSpacing(theme::kSpace3);
    for (int i = 0; i < kLevels; ++i) {
        const LevelTexts &texts = kTexts[size_t(i)];
        auto *field = new ui::ListField(m_i18n);
        field->setObjectName(u"vehicle-"_s + text(texts.name));
        field->setIconName(text(texts.icon));
        auto *frame = new ui::Field(QString(), field, this);
        frame->setObjectName(u"vehicle-"_s + text(texts.name) + u"-field"_s);
        frame->setRequired(true);
        const CascadeLevel level = texts.level;
        connect(field, &ui::ListField::valueChanged, this,
                [this, level](const QString &value) { choose(level, value); });
        connect(field, &ui::ListField::cleared, this,
                [this, level] { choose(level, std::nullopt); });
        m_fields[size_t(i)] = field;
        m_frames[size_t(i)] = frame;
    }
    arrange();
    relabel();
    render();
    connect(&m_cascade, &VehicleCascade::changed, this, &VehicleFields::render);
    connect(&m_i18n, &I18nProvider::languageChanged, this, [this] {
        relabel();
        render();
    });
}

ui::ListField *VehicleFields::field(CascadeLevel level) const
{
    return m_fields[size_t(level)];
}

ui::Field *VehicleFields::frame(CascadeLevel level) const
{
    return m_frames[size_t(level)];
}

void VehicleFields::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool twoRows = event->size().width() < kTwoRowsWidth;
    if (twoRows != m_twoRows) {
        m_twoRows = twoRows;
        arrange();
    }
}

void VehicleFields::arrange()
{
    const int perRow = m_twoRows ? 2 : kLevels;
    for (int i = 0; i < kLevels; ++i) {
        m_grid->removeWidget(m_frames[size_t(i)]);
        m_grid->addWidget(m_frames[size_t(i)], i / perRow, i % perRow, Qt::AlignTop);
    }
    for (int column = 0; column < kLevels; ++column)
        m_grid->setColumnStretch(column, column < perRow ? 1 : 0);
}

void VehicleFields::relabel()
{
    for (int i = 0; i < kLevels; ++i) {
        const LevelTexts &texts = kTexts[size_t(i)];
        m_frames[size_t(i)]->setLabel(m_i18n.t(text(texts.labelKey)));
        ui::ListField *field = m_fields[size_t(i)];
        field->setPlaceholder(m_i18n.t(text(texts.placeholderKey)));
    }
}

void VehicleFields::render()
{
    for (int i = 0; i < kLevels; ++i) {
        const auto level = CascadeLevel(i);
        ui::ListField *field = m_fields[size_t(i)];
        field->setOptions(level == CascadeLevel::Brand ? m_cascade.brandOptions()
                                                       : plainOptions(m_cascade.list(level)));
        field->setValue(m_cascade.current(level).value_or(QString()));
        // Each level waits for the one above it; the brand is always open to a choice.
        field->setEnabled(i == 0 || m_cascade.current(CascadeLevel(i - 1)).has_value());
    }
    // A list opens by itself when a choice or a type change named it, not again on a redraw for
    // another reason (a language change, the draft handing the same selection back).
    if (m_cascade.opened() != m_openedShown || m_cascade.selection() != m_selectionShown)
        openNamedList();
}

void VehicleFields::choose(CascadeLevel level, const std::optional<QString> &value)
{
    m_cascade.select(level, value);
    // The same choice made again leaves the cascade as it was, yet the user expects the next
    // list again.
    openNamedList();
}

void VehicleFields::openNamedList()
{
    m_openedShown = m_cascade.opened();
    m_selectionShown = m_cascade.selection();
    if (!m_openedShown)
        return;
    ui::ListField *field = m_fields[size_t(*m_openedShown)];
    // Only a real choice opens: the field waits for no level above and has several entries.
    if (field->isEnabled() && field->value().isEmpty() && field->options().size() > 1
        && !field->isOpen())
        field->open();
}

} // namespace orv
