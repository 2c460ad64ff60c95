/*
 * Shows one file of a job as a bordered row and reports clicks on its download button. The
 * constructor lays out the parts and decides from the file whether the button or the locked text
 * is there. The size, date, button and locked texts are filled in by render, which has to be
 * called once before the row is complete and again when the language or the progress changes. The
 * row does not download anything itself: its signal carries the file to whoever runs the download
 * and passes the progress back.
 */
#include "jobs/detail/jobfilerow.h"

#include "core/i18n/i18nprovider.h"
#include "shell/ui/button.h"
#include "shell/ui/icon.h"
#include "shell/ui/plaintooltip.h"
#include "shell/ui/progressbar.h"
#include "shell/ui/theme.h"

#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

constexpr int kIconPx = 20;
constexpr int kMaxNameLength = 300;

// A one-line label that elides its text to the width it gets instead of asking for more.
class ElidedLabel final : public QLabel {
public:
    // Long names are cut to 300 characters and line breaks become spaces, which keeps the label to
    // one line. No text is set here: the first resize supplies it.
    explicit ElidedLabel(const QString &text, QWidget *parent)
        : QLabel(parent)
        , m_full(text.left(kMaxNameLength).replace(u'\n', u' '))
    {
        setTextFormat(Qt::PlainText);
        // Ignored lets the layout give the label any width, whatever its hint says.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

    // A label's usual minimum would be the width of its text and would stop the row from
    // shrinking.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
    QSize sizeHint() const override
    {
        // Measured on the full name, not on the shortened text now shown; otherwise the hint would
        // shrink with each elision.
        return {fontMetrics().horizontalAdvance(m_full), QLabel::sizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        // Starts from the full name each time, so widening the row brings letters back. Eliding in
        // the middle keeps the end of the name, and with it the file's extension. Neither hint's
        // width depends on the text set here, so this does not set off another round of layout.
        setText(fontMetrics().elidedText(m_full, Qt::ElideMiddle, width()));
    }

private:
    QString m_full;
};

} // namespace

// The row keeps its own copy of the file. Whether it may be downloaded is read here and not in
// render, so a file whose permission changes needs a new row.
JobFileRow::JobFileRow(const jobs::JobFile &file, QWidget *parent)
    : QWidget(parent)
    , m_file(file)
    , m_icon(new QLabel(this))
    , m_name(new ElidedLabel(file.ref.name, this))
    , m_meta(new QLabel(this))
    , m_progress(new ui::ProgressBar(this))
    , m_download(new ui::Button(QString(), ui::Button::Variant::Secondary, this))
    , m_locked(new QLabel(this))
{
    setObjectName(u"job-file-row"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(theme::kSpace3 + 2, theme::kSpace3, theme::kSpace3, theme::kSpace3);
    row->setSpacing(theme::kSpace3);
    const bool downloadable = file.downloadable;
    m_icon->setPixmap(ui::Icon::pixmap(downloadable ? u"file"_s : u"lock"_s, kIconPx,
                                       theme::colour(theme::kTextMuted), devicePixelRatioF()));
    m_icon->setFixedSize(kIconPx, kIconPx);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_name->setObjectName(u"file-name"_s);
    // Tool tips take markup: escaped, a name from the server stays plain text.
    m_name->setToolTip(ui::plainToolTip(file.ref.name.left(kMaxNameLength)));
    theme::applyTextStyle(m_name, theme::TextStyle::Body);
    m_name->setFont(theme::font(theme::kFontBody, QFont::Medium));
    m_meta->setObjectName(u"file-meta"_s);
    m_meta->setTextFormat(Qt::PlainText);
    theme::applyTextStyle(m_meta, theme::TextStyle::Caption);
    m_progress->setObjectName(u"file-progress"_s);
    m_progress->setAccessibleName(file.ref.name);
    m_progress->hide();
    texts->addWidget(m_name);
    texts->addWidget(m_meta);
    texts->addWidget(m_progress);
    row->addLayout(texts, 1);

    m_download->setObjectName(u"file-download"_s);
    m_download->setButtonSize(ui::Button::Size::Small);
    m_download->setIconName(u"download"_s);
    m_download->setAccessibleDescription(file.ref.name);
    m_download->setVisible(downloadable);
    m_locked->setObjectName(u"file-locked"_s);
    m_locked->setTextFormat(Qt::PlainText);
    m_locked->setWordWrap(true);
    m_locked->setMaximumWidth(200);
    theme::applyTextStyle(m_locked, theme::TextStyle::Caption);
    // The reverse of the button's condition, so exactly one of the two is offered.
    m_locked->setVisible(!downloadable);
    row->addWidget(m_download, 0, Qt::AlignVCenter);
    row->addWidget(m_locked, 0, Qt::AlignVCenter);
    connect(m_download, &QAbstractButton::clicked, this,
            [this] { Q_EMIT downloadClicked(m_file); });
}

// It matters whether `progress` has a value, not how large it is: 0.0 shows an empty bar and a
// busy button, while nullopt hides the bar and frees the button.
void JobFileRow::render(const I18nProvider &i18n, std::optional<double> progress)
{
    m_meta->setText(formatSize(m_file.ref.size, i18n.language()) + u" · "_s
                    + formatDateTime(m_file.createdAt, i18n.language()));
    m_download->setText(i18n.t(u"common.download"_s));
    m_locked->setText(i18n.t(u"job.afterPayment"_s));
    m_progress->setVisible(progress.has_value());
    m_progress->setFraction(progress.value_or(0));
    m_download->setLoading(progress.has_value());
}

QString JobFileRow::meta() const
{
    return m_meta->text();
}

void JobFileRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(theme::colour(theme::kBorder), 1));
    painter.setBrush(theme::colour(theme::kSurfaceRaised));
    // A pen one pixel wide is centred on its path. Moving the path in by half a pixel keeps the
    // whole line inside: in a row 100 wide it runs from 0.5 to 99.5 and covers 0 to 100.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), theme::kRadiusMedium,
                            theme::kRadiusMedium);
}

} // namespace orv
