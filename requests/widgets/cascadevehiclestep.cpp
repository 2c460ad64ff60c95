/*
 * Builds the vehicle step card and shows one of its states: loading, failed with a retry button,
 * or ready with type tabs and either list fields or text fields. The widgets hold no choices of
 * their own: user input goes straight to the VehicleCascade, and render() copies the cascade's and
 * the query's state back into the widgets. The constructor creates everything once, and render()
 * afterwards only changes visibility and content. Since render() also writes into widgets that
 * report input, the handlers and setters are chosen so that these writes do not come back as user
 * edits.
 */
#include "requests/widgets/cascadevehiclestep.h"

#include "core/i18n/i18nprovider.h"
#include "core/query/queryhandle.h"
#include "requests/widgets/stepcard.h"
#include "requests/widgets/vehiclefields.h"
#include "requests/widgets/vehicletypetabs.h"
#include "shell/ui/alertbox.h"
#include "shell/ui/button.h"
#include "shell/ui/field.h"
#include "shell/ui/icon.h"
#include "shell/ui/livetexts.h"
#include "shell/ui/loadingpanel.h"
#include "shell/ui/shown.h"
#include "shell/ui/theme.h"
#include "shell/ui/toggle.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

// Longest text, in characters, that each by-hand field accepts.
constexpr int kManualLimit = 200;

// Describes one by-hand field; the label and placeholder are translation keys, not text to
// display.
struct ManualField {
    CascadeLevel level;
    const char16_t *label;
    const char16_t *placeholder;
    const char16_t *icon;
    bool required;
};

// Rows must follow the numeric order of CascadeLevel: buildManualFields() stores the edits by row,
// while manualEdit() fetches them by level value.
constexpr std::array<ManualField, 4> kManualFields{{
    {CascadeLevel::Brand, u"wiz.brand", u"heavy.brandPlaceholder", u"factory", true},
    {CascadeLevel::Model, u"wiz.model", u"heavy.modelPlaceholder", u"car", true},
    {CascadeLevel::Engine, u"wiz.engine", u"heavy.enginePlaceholder", u"settings", false},
    {CascadeLevel::Ecu, u"wiz.ecu", u"heavy.ecuPlaceholder", u"chip", true},
}};

} // namespace

CascadeVehicleStep::CascadeVehicleStep(VehicleCascade &cascade, QueryHandle &vehicles,
                                       I18nProvider &i18n, Options options, QWidget *parent)
    : QWidget(parent)
    , m_cascade(cascade)
    , m_vehicles(vehicles)
    , m_i18n(i18n)
    , m_options(options)
    , m_texts(new ui::LiveTexts(i18n, this))
    , m_card(new StepCard(1, this))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_card);
    QVBoxLayout *content = m_card->contentLayout();

    m_loading = new ui::LoadingPanel({}, m_card->content());
    m_texts->bind(m_loading, u"text"_s,
                  [this] { m_loading->setText(m_i18n.t(u"common.loading"_s)); });
    content->addWidget(m_loading);

    m_failed = new QWidget(m_card->content());
    auto *failed = new QHBoxLayout(m_failed);
    failed->setContentsMargins(0, 0, 0, 0);
    failed->setSpacing(theme::kSpace3);
    auto *error = new ui::AlertBox(ui::AlertBox::Tone::Error, {}, m_failed);
    m_texts->bind(error, u"text"_s,
                  [this, error] { error->setText(m_i18n.t(u"wiz.dataError"_s)); });
    failed->addWidget(error, 1);
    auto *retry = new ui::Button({}, ui::Button::Variant::Secondary, m_failed);
    retry->setIconName(u"refresh"_s);
    m_texts->text(retry, u"common.retry"_s);
    // Starts the query again. While it is fetching, render() shows the loading panel in place of
    // this error row.
    connect(retry, &QAbstractButton::clicked, this, [this] { (void)m_vehicles.refetch(); });
    failed->addWidget(retry, 0, Qt::AlignVCenter);
    content->addWidget(m_failed);

    m_tabs = new VehicleTypeTabs(i18n, m_card->content());
    connect(m_tabs, &VehicleTypeTabs::typeChosen, this,
            [this](VehicleType type) { m_cascade.setType(type); });
    content->addWidget(m_tabs);

    // Without this option neither the toggle nor the text fields are created, which is why
    // render() tests both pointers before using them.
    if (m_options.manualEntry) {
        m_manual = new ui::Toggle({}, {}, m_card->content());
        m_manual->setObjectName(u"manual-entry"_s);
        m_texts->bind(m_manual, u"label"_s, [this] {
            m_manual->setLabel(m_i18n.t(u"heavy.manual"_s));
            m_manual->setDescription(m_i18n.t(u"heavy.manualHint"_s));
        });
        connect(m_manual, &QAbstractButton::toggled, this, [this](bool on) {
            // Passing on only real changes keeps a toggle that already agrees with the cascade
            // from setting the mode again.
            if (on != m_cascade.manual())
                m_cascade.setManual(on);
        });
        content->addWidget(m_manual);
    }

    m_fields = new VehicleFields(m_cascade, i18n, m_card->content());
    content->addWidget(m_fields);
    // The text fields are added right after the list fields, so they appear in the same place;
    // render() shows at most one of the two.
    if (m_options.manualEntry)
        buildManualFields();
    // Must come last, as it touches the widgets created above.
    render();
}

void CascadeVehicleStep::buildManualFields()
{
    m_manualFields = new QWidget(m_card->content());
    m_manualGrid = new QGridLayout(m_manualFields);
    m_manualGrid->setContentsMargins(0, 0, 0, 0);
    m_manualGrid->setHorizontalSpacing(theme::kSpace4);
    m_manualGrid->setVerticalSpacing(theme::kSpace3);
    for (int i = 0; i < int(kManualFields.size()); ++i) {
        const ManualField &field = kManualFields[i];
        auto *edit = new QLineEdit(m_manualFields);
        edit->setMaxLength(kManualLimit);
        edit->addAction(
            ui::Icon::icon(QString::fromUtf16(field.icon), theme::colour(theme::kTextMuted)),
            QLineEdit::LeadingPosition);
        const CascadeLevel level = field.level;
        // textEdited fires for the user's typing but not for setText(), so the text render()
        // writes is not sent back to the cascade.
        connect(edit, &QLineEdit::textEdited, this,
                [this, level](const QString &text) { m_cascade.setManualText(level, text); });
        auto *frame = new ui::Field({}, edit, m_manualFields);
        frame->setRequired(field.required);
        // Label, required mark and placeholder are set in one binding, so a change of language
        // updates them together.
        m_texts->bind(frame, u"label"_s, [this, frame, edit, field] {
            frame->setLabel(m_i18n.t(QString::fromUtf16(field.label)));
            frame->setRequiredText(m_i18n.t(u"common.required"_s));
            edit->setPlaceholderText(m_i18n.t(QString::fromUtf16(field.placeholder)));
        });
        m_edits[i] = edit;
        m_frames[i] = frame;
        // Two fields per row: brand and model, then engine and ECU.
        m_manualGrid->addWidget(frame, i / 2, i % 2, Qt::AlignTop);
    }
    m_manualGrid->setColumnStretch(0, 1);
    m_manualGrid->setColumnStretch(1, 1);
    m_card->contentLayout()->addWidget(m_manualFields);
}

QLineEdit *CascadeVehicleStep::manualEdit(CascadeLevel level) const
{
    return m_edits[int(level)];
}

// Brings every widget in line with the current cascade and query state. It reads everything
// afresh, so it can be called repeatedly and does not depend on what was shown before.
void CascadeVehicleStep::render()
{
    const bool loaded = m_cascade.isLoaded();
    // Loaded data takes precedence over an error, and a running fetch counts as loading. So
    // exactly one of loaded, failed and loading holds at a time.
    const bool failed = !loaded && m_vehicles.isError() && !m_vehicles.isFetching();
    const bool manual = m_cascade.manual();
    m_card->setTitle(m_i18n.t(u"wiz.vehicleTitle"_s));
    QString subtitle;
    // The subtitle gives the count for the chosen type, matched by position: if the type is third
    // in types(), the third entry of counts() is used. A type outside the list shows 0, and
    // by-hand mode leaves the subtitle empty.
    if (loaded && !manual && m_cascade.type()) {
        const qsizetype index = m_cascade.types().indexOf(*m_cascade.type());
        subtitle = m_i18n.t(u"wiz.available"_s,
                            {{u"n"_s, index >= 0 ? m_cascade.counts().value(index) : 0}});
    }
    m_card->setSubtitle(subtitle);
    ui::setShown(m_loading, !loaded && !failed);
    ui::setShown(m_failed, failed);

    // Loaded data alone is not enough: until a type is chosen, the tabs, the toggle and both sets
    // of fields stay hidden.
    const bool ready = loaded && m_cascade.type().has_value();
    ui::setShown(m_tabs, ready);
    if (ready) {
        // Counts belong to the lists; typing by hand has none.
        m_tabs->setTypes(m_cascade.types(), manual ? QList<qsizetype>() : m_cascade.counts());
        m_tabs->setCurrent(m_cascade.type());
    }
    if (m_manual) {
        ui::setShown(m_manual, ready);
        // setChecked() would emit toggled; blocking it keeps this update from looking like a click
        // by the user.
        const QSignalBlocker block(m_manual);
        m_manual->setChecked(manual);
    }
    ui::setShown(m_fields, ready && !manual);
    if (m_manualFields) {
        ui::setShown(m_manualFields, ready && manual);
        for (int i = 0; i < int(m_edits.size()); ++i) {
            // A level without a value counts as empty text, so resetting it in the cascade also
            // clears the field.
            const QString stored = m_cascade.current(kManualFields[i].level).value_or(QString());
            // Never rewrite the text under the user's cursor.
            if (m_edits[i]->text() != stored)
                m_edits[i]->setText(stored);
        }
    }
}

} // namespace orv
