/*
 * Draws the top of the job screen: reference, state, vehicle, price and last activity, with a bar
 * of four stages below. JobHeader sets up its labels once, and each render refills them from the
 * job; a cancelled job shows a notice in place of the bar. StageBar is painted by hand from the
 * stages and labels it was last given. Its timer repaints it while a stage is active, so that
 * stage's dot pulses.
 */
#include "jobs/detail/jobheader.h"

#include "core/i18n/i18nprovider.h"
#include "shell/ui/icon.h"
#include "shell/ui/statusbadge.h"
#include "shell/ui/theme.h"

#include <QtCore/QTimer>
#include <QtGui/QFontDatabase>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

constexpr int kBarHeight = 6;
constexpr int kStageGap = 10;
// Applied to each text taken from the job, so an overlong value cannot stretch the header without
// limit.
constexpr int kMaxHeaderText = 200;

QFont fixedFont(int pixelSize)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixelSize);
    return font;
}

// Makes a label that shows markup literally, since most of these texts come from the job record.
QLabel *plain(QWidget *parent, const QString &name, theme::TextStyle style)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    theme::applyTextStyle(label, style);
    return label;
}

} // namespace

StageBar::StageBar(QWidget *parent)
    : QWidget(parent)
    , m_pulse(new QTimer(this))
{
    setObjectName(u"job-stages"_s);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_pulse->setInterval(700);
    // Each tick flips the dot between bright and dim, so a full pulse takes two ticks, 1.4
    // seconds.
    connect(m_pulse, &QTimer::timeout, this, [this] {
        m_lit = !m_lit;
        update();
    });
}

// Takes the stages and their labels in the same order, and runs the timer only while some stage is
// active.
void StageBar::setStages(const jobs::JobStages &stages, const QStringList &labels)
{
    m_stages = stages;
    m_labels = labels;
    const bool anyActive =
        std::find(stages.active.cbegin(), stages.active.cend(), true) != stages.active.cend();
    // A running timer is left alone: starting it again would restart the interval, and renders
    // arriving faster than 700 ms would keep the dot from ever changing.
    if (anyActive && !m_pulse->isActive())
        m_pulse->start();
    else if (!anyActive)
        m_pulse->stop();
    // The labels are painted and not widgets, so assistive tools learn of them through this name.
    setAccessibleName(labels.join(u", "_s));
    update();
}

QSize StageBar::sizeHint() const
{
    // The height is the bar, a gap of 8, one line of caption text and 2 spare pixels. It must
    // match the offsets used in paintEvent.
    return {480, kBarHeight + 8 + QFontMetrics(theme::font(theme::kFontCaption)).height() + 2};
}

QSize StageBar::minimumSizeHint() const
{
    return {160, sizeHint().height()};
}

void StageBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int count = 4;
    // Three gaps lie between four stages. At a width of 480 each stage gets (480 - 30) / 4 =
    // 112.5, and the second starts at 122.5.
    const qreal stageWidth = (width() - kStageGap * (count - 1)) / qreal(count);
    const QFont font = theme::font(theme::kFontCaption, QFont::Medium);
    const QFontMetrics metrics(font);
    painter.setFont(font);
    for (int index = 0; index < count; ++index) {
        const size_t at = static_cast<size_t>(index);
        const qreal left = index * (stageWidth + kStageGap);
        const QRectF bar(left, 0, stageWidth, kBarHeight);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::colour(theme::kSurfaceHover));
        painter.drawRoundedRect(bar, kBarHeight / 2.0, kBarHeight / 2.0);
        const bool done = m_stages.done[at];
        const bool active = m_stages.active[at];
        if (done || active) {
            // The gradient spans the full bar even when half is filled, so an active stage shows
            // just the first half of the colours. In the example above that is 56.25 of 112.5
            // pixels.
            QLinearGradient fill(bar.topLeft(), bar.topRight());
            fill.setColorAt(0, theme::colour(theme::kGradientStart));
            fill.setColorAt(1, theme::colour(theme::kGradientEnd));
            painter.setBrush(fill);
            painter.drawRoundedRect(
                done ? bar : QRectF(bar.topLeft(), QSizeF(bar.width() / 2, bar.height())),
                kBarHeight / 2.0, kBarHeight / 2.0);
        }
        qreal textLeft = left;
        const qreal textTop = kBarHeight + 8;
        const qreal mid = textTop + metrics.height() / 2.0;
        // Done is tested before active, so a stage marked as both gets the check mark and a full
        // bar.
        if (done) {
            painter.drawPixmap(QPointF(left, mid - 7),
                               ui::Icon::pixmap(u"check"_s, 14, theme::colour(theme::kSuccess),
                                                devicePixelRatioF()));
            // The icon's 14 pixels plus a gap of 4.
            textLeft += 18;
        } else if (active) {
            painter.setBrush(theme::withAlpha(theme::kAccent, m_lit ? 255 : 110));
            // The dot reaches from left + 1 to left + 9, so text starting at left + 14 stays clear
            // of it.
            painter.drawEllipse(QPointF(left + 5, mid), 4, 4);
            textLeft += 14;
        }
        painter.setPen(theme::colour(done || active ? theme::kTextPrimary : theme::kTextSubtle));
        // The text gets what the mark leaves of the stage's width, so it cannot run into the next
        // stage: 112.5 - 18 = 94.5 for a done one.
        const QRectF text(textLeft, textTop, left + stageWidth - textLeft, metrics.height());
        // Shaped once: the active stage's dot repaints the bar while the job is worked on.
        m_shapedLabels[at].set(m_labels.value(index), font, int(text.width()));
        m_shapedLabels[at].draw(painter, text);
    }
}

// m_cancelledText is made as a child of m_cancelled, so the class must declare m_cancelled before
// it: members are initialised in the order of declaration.
JobHeader::JobHeader(QWidget *parent)
    : QWidget(parent)
    , m_reference(plain(this, u"job-reference"_s, theme::TextStyle::Muted))
    , m_badge(new ui::StatusBadge(QString(), theme::Tone::Slate, this))
    , m_heading(plain(this, u"job-heading"_s, theme::TextStyle::Title))
    , m_subtitle(plain(this, u"job-subtitle"_s, theme::TextStyle::Secondary))
    , m_priceCaption(plain(this, u"job-price-caption"_s, theme::TextStyle::Caption))
    , m_price(plain(this, u"job-price"_s, theme::TextStyle::Heading))
    , m_activity(plain(this, u"job-activity"_s, theme::TextStyle::Caption))
    , m_stages(new StageBar(this))
    , m_cancelled(new QWidget(this))
    , m_cancelledText(plain(m_cancelled, u"job-cancelled"_s, theme::TextStyle::Body))
{
    m_reference->setFont(fixedFont(theme::kFontSmall));
    m_badge->setObjectName(u"job-state"_s);
    m_badge->setDot(true);
    m_heading->setWordWrap(true);
    m_subtitle->setWordWrap(true);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::kSpace4);

    auto *top = new QHBoxLayout;
    top->setSpacing(theme::kSpace4);
    auto *left = new QVBoxLayout;
    left->setSpacing(theme::kSpace1);
    auto *line = new QHBoxLayout;
    line->setSpacing(theme::kSpace2);
    line->addWidget(m_reference);
    line->addWidget(m_badge);
    line->addStretch(1);
    left->addLayout(line);
    left->addWidget(m_heading);
    left->addWidget(m_subtitle);
    top->addLayout(left, 1);
    auto *right = new QVBoxLayout;
    right->setSpacing(2);
    m_priceCaption->setAlignment(Qt::AlignRight);
    m_price->setAlignment(Qt::AlignRight);
    m_activity->setAlignment(Qt::AlignRight);
    right->addWidget(m_priceCaption);
    right->addWidget(m_price);
    right->addWidget(m_activity);
    right->addStretch(1);
    top->addLayout(right);
    column->addLayout(top);

    auto *notice = new QHBoxLayout(m_cancelled);
    notice->setContentsMargins(theme::kSpace3, theme::kSpace2, theme::kSpace3, theme::kSpace2);
    notice->setSpacing(theme::kSpace2);
    auto *icon = new QLabel(m_cancelled);
    icon->setPixmap(
        ui::Icon::pixmap(u"error"_s, 18, theme::colour(theme::kDanger), devicePixelRatioF()));
    notice->addWidget(icon);
    notice->addWidget(m_cancelledText, 1);
    theme::setTextColour(m_cancelledText, theme::kDanger);
    m_cancelled->setObjectName(u"job-cancelled-notice"_s);
    // Without this a plain child widget does not paint its palette's window colour, and the tint
    // set below would not show.
    m_cancelled->setAutoFillBackground(true);
    QPalette palette = m_cancelled->palette();
    palette.setColor(QPalette::Window, theme::toneColours(theme::Tone::Rose).background);
    m_cancelled->setPalette(palette);
    // The bar and the notice share this place in the column; render makes one of them visible.
    column->addWidget(m_stages);
    column->addWidget(m_cancelled);
}

// Can be called again at any time, as every text is set anew. The time of the last activity is
// relative to the moment of this call.
void JobHeader::render(const jobs::Job &job, const I18nProvider &i18n)
{
    const Language language = i18n.language();
    m_reference->setText(job.reference.left(kMaxHeaderText));
    m_badge->setText(i18n.state(job.label).left(kMaxHeaderText));
    m_badge->setTone(jobs::labelTone(job.label));
    m_heading->setText(jobs::vehicleHeading(job.vehicle).left(kMaxHeaderText));
    QString subtitle = job.vehicle.ecu.left(kMaxHeaderText);
    if (!job.vehicle.plate.isEmpty())
        subtitle += u" · "_s + job.vehicle.plate.left(kMaxHeaderText);
    m_subtitle->setText(subtitle);
    // With neither an ecu nor a plate the line is hidden, so it takes no space.
    m_subtitle->setVisible(!subtitle.isEmpty());
    m_priceCaption->setText(i18n.t(u"job.agreedPrice"_s));
    const std::optional<qint64> price = jobs::agreedPriceUnits(job);
    // The optional itself is tested, so an agreed price of zero is still shown as an amount and
    // the dash stands for no price.
    m_price->setText(price ? formatAmount(*price, job.walletKind, language) : u"—"_s);
    m_activity->setText(formatRelative(job.lastActivity, language));

    const jobs::JobStages stages = jobs::jobStages(job);
    m_stages->setVisible(!stages.cancelled);
    m_cancelled->setVisible(stages.cancelled);
    m_cancelledText->setText(i18n.state(u"cancelled"_s));
    // Called for a cancelled job too, so that the pulse stops once no stage is active. The labels
    // must stay in the order of the stage indexes, 0 to 3.
    m_stages->setStages(
        stages, {i18n.t(u"job.progress.received"_s), i18n.t(u"job.progress.working"_s),
                 i18n.t(u"job.progress.verification"_s), i18n.t(u"job.progress.delivered"_s)});
}

} // namespace orv
