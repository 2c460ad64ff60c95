/*
 * Shows a job's vehicle data and requested functions in one card, and its original files with a
 * way to send more in the other. The work is split by what changes: renderVehicle and renderFiles
 * rebuild their widgets from the job, while renderSender only updates the drop area and the Send
 * button. A change of the job or the language runs all three, a change of the work modes only the
 * first, and one in the sender only the last. Files chosen or removed in the drop area go straight
 * to the OriginalsSender, whose changed signal brings the new list back.
 */
#include "jobs/detail/detailstab.h"

#include "core/i18n/i18nprovider.h"
#include "jobs/detail/filedownloads.h"
#include "jobs/detail/jobdetailmodel.h"
#include "jobs/detail/jobfilerow.h"
#include "jobs/detail/originalssender.h"
#include "requests/vehicles/vehicletype.h"
#include "requests/widgets/filedroparea.h"
#include "shell/shellcontext.h"
#include "shell/ui/button.h"
#include "shell/ui/card.h"
#include "shell/ui/livetexts.h"
#include "shell/ui/statusbadge.h"
#include "shell/ui/taborder.h"
#include "shell/ui/theme.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

// Makes a wrapping label whose text is never read as markup, which matters as most values come
// from the job record. The object name is set only when one is given.
QLabel *plainLabel(QWidget *parent, const QString &text, theme::TextStyle style,
                   const QString &name = {})
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    if (!name.isEmpty())
        label->setObjectName(name);
    theme::applyTextStyle(label, style);
    return label;
}

// A category that matches a vehicle type is shown by its translated name, any other as it is
// stored.
QString categoryText(const I18nProvider &i18n, const QString &category)
{
    if (const std::optional<VehicleType> type = typeOfCategory(category))
        return i18n.t(u"type."_s + vehicleTypeKey(*type));
    return category;
}

// Returns the card, and through the last two arguments its body layout and its title label. The
// title is left empty for the caller to bind to a translated text.
ui::Card *titledCard(QWidget *parent, const QString &name, QVBoxLayout *&body, QLabel *&title)
{
    auto *card = new ui::Card(parent);
    card->setObjectName(name);
    body = new QVBoxLayout(card);
    body->setContentsMargins(ui::Card::kPadding, ui::Card::kPadding, ui::Card::kPadding,
                             ui::Card::kPadding);
    body->setSpacing(theme::kSpace3);
    title = plainLabel(card, {}, theme::TextStyle::Heading);
    body->addWidget(title);
    return card;
}

} // namespace

DetailsTab::DetailsTab(ScreenContext &context, JobDetailModel &model, OriginalsSender &originals,
                       FileDownloads &downloads, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_model(model)
    , m_originals(originals)
    , m_downloads(downloads)
    , m_texts(new ui::LiveTexts(context.i18n, this))
{
    setObjectName(u"job-details-tab"_s);
    m_columns = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_columns->setContentsMargins(0, 0, 0, 0);
    m_columns->setSpacing(theme::kSpace4);

    QLabel *vehicleTitle = nullptr;
    m_vehicleCard = titledCard(this, u"job-vehicle-card"_s, m_vehicleBody, vehicleTitle);
    m_texts->text(vehicleTitle, u"job.vehicleData"_s);
    // After this the body holds the title at 0 and the stretch at 1; renderVehicle relies on that
    // when it inserts its content.
    m_vehicleBody->addStretch(1);

    QVBoxLayout *filesBody = nullptr;
    QLabel *filesTitle = nullptr;
    m_filesCard = titledCard(this, u"job-originals-card"_s, filesBody, filesTitle);
    m_texts->text(filesTitle, u"job.originals"_s);
    // The rows have a layout of their own, so renderFiles can replace them without disturbing the
    // drop area and the button below.
    m_fileList = new QVBoxLayout;
    m_fileList->setSpacing(theme::kSpace2);
    filesBody->addLayout(m_fileList);
    m_drop = new FileDropArea(context, m_filesCard);
    m_drop->setObjectName(u"job-original-drop"_s);
    m_drop->setCompact(true);
    filesBody->addWidget(m_drop);
    m_send = new ui::Button(QString(), ui::Button::Variant::Primary, m_filesCard);
    m_send->setObjectName(u"job-original-send"_s);
    m_send->setIconName(u"send"_s);
    m_texts->text(m_send, u"job.send"_s);
    filesBody->addWidget(m_send, 0, Qt::AlignRight);
    filesBody->addStretch(1);
    m_texts->bind(m_drop, u"texts"_s, [this] {
        m_drop->setTitle(m_context.i18n.t(u"job.addOriginal"_s));
        m_drop->setHint(m_context.i18n.t(u"wiz.dropHint"_s));
        m_drop->setRules(m_context.i18n.t(u"wiz.fileRules"_s));
    });

    m_columns->addWidget(m_vehicleCard, 1, Qt::AlignTop);
    m_columns->addWidget(m_filesCard, 1, Qt::AlignTop);

    connect(m_drop, &FileDropArea::filesChosen, &m_originals, &OriginalsSender::add);
    connect(m_drop, &FileDropArea::removeRequested, &m_originals, &OriginalsSender::remove);
    connect(m_send, &QAbstractButton::clicked, &m_originals, &OriginalsSender::send);
    connect(&m_originals, &OriginalsSender::changed, this, &DetailsTab::renderSender);
    connect(&m_model, &JobDetailModel::jobChanged, this, [this] {
        renderVehicle();
        renderFiles();
        renderSender();
    });
    // The modes have a signal of their own, apart from the job's. They show only as badges beside
    // the functions, but the whole vehicle content is rebuilt for them.
    connect(&m_model, &JobDetailModel::modesChanged, this, &DetailsTab::renderVehicle);
    // Redraws the row of this file in place, so that progress doesn't rebuild the list.
    connect(&m_downloads, &FileDownloads::changed, this, [this](const QString &id) {
        for (JobFileRow *row : fileRows()) {
            if (row->file().ref.id == id)
                row->render(m_context.i18n, m_downloads.progress(id));
        }
    });
    m_texts->bind(this, u"render"_s, [this] {
        renderVehicle();
        renderFiles();
        renderSender();
    });
}

// Throws the vehicle content away and builds it again: a grid of filled-in fields, then notes and
// functions where there are some. Without a job, the old content stays.
void DetailsTab::renderVehicle()
{
    if (!m_model.job())
        return;
    const jobs::Job &job = *m_model.job();
    const I18nProvider &i18n = m_context.i18n;
    delete m_vehicleContent;
    m_vehicleContent = new QWidget(m_vehicleCard);
    m_vehicleContent->setObjectName(u"job-vehicle-content"_s);
    auto *column = new QVBoxLayout(m_vehicleContent);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::kSpace3);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(theme::kSpace4);
    grid->setVerticalSpacing(theme::kSpace2);
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);

    const jobs::JobVehicle &v = job.vehicle;
    // "150" with the unit "kW" gives "150 kW", and without a unit "150". A unit without a value
    // gives an empty text, so the line is left out below.
    const QString power = v.power.isEmpty()       ? QString()
                          : v.powerUnit.isEmpty() ? v.power
                                                  : v.power + u' ' + v.powerUnit;
    // The first string serves twice: after "field." it is the translation key of the caption,
    // after "vehicle-" the object name of the value. The order here is the order on screen.
    const std::array<std::pair<QString, QString>, 12> fields{{
        {u"category"_s, v.category.isEmpty() ? QString() : categoryText(i18n, v.category)},
        {u"brand"_s, v.brand},
        {u"model"_s, v.model},
        {u"engine"_s, v.engine},
        {u"ecu"_s, v.ecu},
        {u"year"_s, v.year},
        {u"displacement"_s, v.displacement},
        {u"power"_s, power},
        {u"tool"_s, v.tool},
        {u"method"_s, v.method},
        {u"plate"_s, v.plate},
        {u"vin"_s, v.vin},
    }};
    // Moves on only when a line is added, so skipped fields leave no gaps. vehicleLines counts on
    // this, as it expects both cells in each row.
    int row = 0;
    const auto addLine = [&](const QString &caption, const QString &value, const QString &name) {
        grid->addWidget(plainLabel(m_vehicleContent, caption, theme::TextStyle::Muted), row, 0,
                        Qt::AlignTop);
        QLabel *shown = plainLabel(m_vehicleContent, value, theme::TextStyle::Body, name);
        // The value can be marked and copied with the mouse; the caption can't.
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(shown, row, 1, Qt::AlignTop);
        ++row;
    };
    for (const auto &[field, value] : fields) {
        if (!value.isEmpty())
            addLine(i18n.t(u"field."_s + field), value, u"vehicle-"_s + field);
    }
    // Added without the check for an empty value, so the grid has at least this one row.
    addLine(i18n.t(u"job.agreedTier"_s), jobs::tierName(job, i18n.language()), u"vehicle-tier"_s);

    // The notes stand below the grid over the full width, and so are not among the lines
    // vehicleLines returns.
    if (!v.notes.isEmpty()) {
        column->addWidget(
            plainLabel(m_vehicleContent, i18n.t(u"field.notes"_s), theme::TextStyle::Muted));
        QLabel *notes =
            plainLabel(m_vehicleContent, v.notes, theme::TextStyle::Body, u"vehicle-notes"_s);
        notes->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(notes);
    }

    const QList<Operation> functions = jobs::requestedFunctions(job);
    if (!functions.isEmpty()) {
        column->addWidget(
            plainLabel(m_vehicleContent, i18n.t(u"job.functions"_s), theme::TextStyle::Muted));
        // Held in a local variable, so the iterators used in the loop stay valid throughout.
        const QHash<OperationId, WorkMode> modes = m_model.modes();
        for (const Operation &operation : functions) {
            auto *chip = new QWidget(m_vehicleContent);
            chip->setObjectName(u"function-chip"_s);
            auto *line = new QHBoxLayout(chip);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(theme::kSpace2);
            line->addWidget(new ui::StatusBadge(operation.name, theme::Tone::Slate, chip));
            // A function whose mode isn't in the table gets its name badge alone, with no mode
            // assumed.
            if (const auto mode = modes.constFind(operation.id); mode != modes.cend()) {
                const bool realtime = *mode == WorkMode::Realtime;
                auto *badge =
                    new ui::StatusBadge(i18n.t(realtime ? u"mode.realtime"_s : u"mode.remote"_s),
                                        realtime ? theme::Tone::Cyan : theme::Tone::Violet, chip);
                badge->setObjectName(u"function-mode"_s);
                line->addWidget(badge);
            }
            line->addStretch(1);
            column->addWidget(chip);
        }
    }
    // Position 1 is between the title and the stretch, which goes on filling the space below.
    m_vehicleBody->insertWidget(1, m_vehicleContent);
}

// Replaces the rows of original files. It leaves the drop area and its entries alone, so files
// waiting to be sent aren't touched.
void DetailsTab::renderFiles()
{
    if (!m_model.job())
        return;
    // fileRows returns a list of its own, so deleting the widgets doesn't upset the loop. Each
    // deleted row also leaves its layout.
    for (JobFileRow *old : fileRows())
        delete old;
    for (const jobs::JobFile &file : jobs::filesOfKind(*m_model.job(), u"original")) {
        auto *row = new JobFileRow(file, m_filesCard);
        row->render(m_context.i18n, m_downloads.progress(file.ref.id));
        connect(row, &JobFileRow::downloadClicked, &m_downloads, &FileDownloads::start);
        m_fileList->addWidget(row);
    }
    // The new rows' buttons come last in the focus chain, after the drop area and Send, until the
    // order is set again from the layout.
    ui::orderTabByLayout(m_filesCard);
}

// Unlike the other two, this one also runs without a job: open is then false, and both the drop
// area and Send are hidden.
void DetailsTab::renderSender()
{
    const bool open = m_model.job() && jobs::acceptsOriginals(*m_model.job());
    m_drop->setVisible(open);
    m_drop->setEntries(m_originals.entries());
    m_drop->setDisabled(m_originals.isBusy());
    // Send appears with the first chosen file and goes when the list is empty or the job takes no
    // more originals.
    m_send->setVisible(open && !m_originals.entries().isEmpty());
    m_send->setLoading(m_originals.isBusy());
    ui::orderTabByLayout(m_filesCard);
}

// The rows' parent is the card, although they are placed by the inner layout. Searching direct
// children only keeps out whatever lies inside the drop area.
QList<JobFileRow *> DetailsTab::fileRows() const
{
    return m_filesCard->findChildren<JobFileRow *>(QString(), Qt::FindDirectChildrenOnly);
}

// Reads the grid back as "caption = value" lines, in the order shown, with the caption in the
// current language. Empty before the first renderVehicle.
QStringList DetailsTab::vehicleLines() const
{
    QStringList lines;
    if (!m_vehicleContent)
        return lines;
    // The grid is nested in the content's column layout; the search goes through layouts as well
    // as widgets, so it finds it there.
    auto *grid = m_vehicleContent->findChild<QGridLayout *>();
    for (int row = 0; grid && row < grid->rowCount(); ++row) {
        auto *caption = qobject_cast<QLabel *>(grid->itemAtPosition(row, 0)->widget());
        auto *value = qobject_cast<QLabel *>(grid->itemAtPosition(row, 1)->widget());
        if (caption && value)
            lines << caption->text() + u" = "_s + value->text();
    }
    return lines;
}

// Below kWidthMedium the file card goes under the vehicle card. Setting the direction only on a
// change spares a new layout at each step of a resize.
void DetailsTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const auto direction =
        width() < theme::kWidthMedium ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    if (m_columns->direction() != direction)
        m_columns->setDirection(direction);
}

} // namespace orv
