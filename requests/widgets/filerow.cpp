/*
 * Builds and fills one row of a file list. The constructor creates the widgets and layouts with no
 * content; showEntry then fills them from one entry, so it has to run before the row is of use and
 * again after a change of the entry or the language. The row keeps a copy of the name, not the
 * entry, and reports a click on its button with the key it was built with.
 */
#include "requests/widgets/filerow.h"

#include "core/i18n/i18nprovider.h"
#include "requests/wizard/fileentries.h"
#include "shell/ui/button.h"
#include "shell/ui/icon.h"
#include "shell/ui/progressbar.h"
#include "shell/ui/theme.h"

#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

constexpr int kIconPx = 20;
constexpr int kCompactIconPx = 16;
// Nobody reads a file name past this on one line; longer ones are cut before they are measured.
constexpr int kMaxNameLength = 300;

// A one-line label that elides its text to the width it gets instead of asking for more.
class ElidedLabel final : public QLabel {
public:
    explicit ElidedLabel(QWidget *parent = nullptr)
        : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        // Ignored lets the layout make the label narrower than its size hint, so a long name
        // cannot widen the row.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

    // Keeps at most the first 300 UTF-16 units and turns line breaks into spaces, so the label
    // stays one line high. Later elisions start from m_full, as text() may already be shortened.
    void setFullText(const QString &text)
    {
        m_full = text.left(kMaxNameLength);
        m_full.replace(u'\n', u' ');
        elide();
    }

    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
    // Measures m_full and not the elided text; otherwise a label once shrunk would go on asking
    // for its shortened width.
    QSize sizeHint() const override
    {
        return {fontMetrics().horizontalAdvance(m_full), QLabel::sizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        elide();
    }

private:
    void elide()
    {
        // Middle elision keeps the start and the end of the name. The comparison avoids a setText,
        // and the layout pass it can cause, when a resize changes nothing.
        const QString shown = fontMetrics().elidedText(m_full, Qt::ElideMiddle, width());
        if (shown != text())
            setText(shown);
    }

    QString m_full;
};

} // namespace

FileRow::FileRow(const QString &key, QWidget *parent)
    : QWidget(parent)
    , m_key(key)
    , m_icon(new QLabel(this))
    , m_name(new ElidedLabel(this))
    , m_meta(new QLabel(this))
    , m_progress(new ui::ProgressBar(this))
    , m_remove(new ui::Button(QString(), ui::Button::Variant::Ghost, this))
{
    setObjectName(u"file-row"_s);
    auto *row = new QHBoxLayout(this);
    row->setSpacing(theme::kSpace3);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    m_name->setObjectName(u"file-name"_s);
    theme::applyTextStyle(m_name, theme::TextStyle::Body);
    m_name->setFont(theme::font(theme::kFontBody, QFont::Medium));
    m_meta->setObjectName(u"file-meta"_s);
    m_meta->setTextFormat(Qt::PlainText);
    theme::applyTextStyle(m_meta, theme::TextStyle::Caption);
    m_progress->setObjectName(u"file-progress"_s);
    m_progress->hide();
    texts->addWidget(m_name);
    texts->addWidget(m_meta);
    texts->addSpacing(2);
    texts->addWidget(m_progress);
    row->addLayout(texts, 1);

    m_remove->setObjectName(u"file-remove"_s);
    m_remove->setButtonSize(ui::Button::Size::Small);
    row->addWidget(m_remove, 0, Qt::AlignVCenter);
    connect(m_remove, &QAbstractButton::clicked, this, [this] { Q_EMIT removeClicked(m_key); });
}

void FileRow::showEntry(const FileEntry &entry, const I18nProvider &i18n, bool compact)
{
    m_fullName = entry.file.name;
    // The cast holds because the constructor puts an ElidedLabel into m_name.
    static_cast<ElidedLabel *>(m_name)->setFullText(entry.file.name);
    m_name->setToolTip(entry.file.name);

    QString meta = formatSize(entry.file.size, i18n.language());
    // Uploaded wins over an error: an entry with both shows the uploaded text, in the muted
    // colour.
    if (entry.uploaded)
        meta += u" · "_s + i18n.t(u"wiz.uploaded"_s);
    else if (!entry.error.isEmpty())
        meta += u" · "_s + entry.error;
    m_meta->setText(meta);
    theme::setTextColour(m_meta, !entry.uploaded && !entry.error.isEmpty() ? theme::kDanger
                                                                           : theme::kTextMuted);

    // At progress 0 the bar stays hidden; at 0.4 it shows, until uploaded is set.
    const bool sending = entry.progress > 0 && !entry.uploaded;
    m_progress->setVisible(sending);
    m_progress->setFraction(entry.progress);
    m_progress->setAccessibleName(entry.file.name);

    m_iconName = entry.uploaded ? u"check-circle"_s : compact ? u"paperclip"_s : u"file"_s;
    const int side = compact ? kCompactIconPx : kIconPx;
    m_icon->setPixmap(ui::Icon::pixmap(
        m_iconName, side, theme::colour(entry.uploaded ? theme::kSuccess : theme::kTextMuted),
        devicePixelRatioF()));
    m_icon->setFixedSize(side, side);

    const int pad = compact ? theme::kSpace2 : theme::kSpace3;
    layout()->setContentsMargins(pad + 2, pad, pad, pad);
    m_remove->setText(i18n.t(u"common.remove"_s));
    // Several rows each have a "Remove": the file name tells them apart to a screen reader.
    m_remove->setAccessibleDescription(entry.file.name);
}

void FileRow::setRemovable(bool removable)
{
    m_remove->setEnabled(removable);
}

QString FileRow::meta() const
{
    return m_meta->text();
}

void FileRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(theme::colour(theme::kBorder), 1));
    painter.setBrush(theme::colour(theme::kSurfaceRaised));
    // Half a pixel inwards on each side puts the 1-pixel outline on whole pixels: a row 200 wide
    // is framed from 0.5 to 199.5.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), theme::kRadiusMedium,
                            theme::kRadiusMedium);
}

} // namespace orv
