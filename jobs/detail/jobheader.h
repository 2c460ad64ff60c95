#pragma once

#include "jobs/records/jobrecord.h"
#include "shell/ui/shapedtext.h"

#include <QtWidgets/QWidget>

class QLabel;
class QTimer;

namespace orv {

class I18nProvider;

namespace ui {
class StatusBadge;
}

// The four stages of a job side by side (Received, Work, Review, Delivery): a done stage has a
// full bar and a check mark, the active one a half-lit bar and a pulsing dot, the others a dim
// bar. Drawn from the stage rules of the record.
class StageBar final : public QWidget {
    Q_OBJECT

public:
    explicit StageBar(QWidget *parent = nullptr);

    void setStages(const jobs::JobStages &stages, const QStringList &labels);
    [[nodiscard]] const jobs::JobStages &stages() const { return m_stages; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    jobs::JobStages m_stages;
    QStringList m_labels;
    ui::ShapedText m_shapedLabels[4];
    QTimer *m_pulse;
    bool m_lit = true;
};

// The head of the job detail: the reference in a fixed-width face and the state badge, the
// vehicle heading with the ECU and plate under it, the agreed price (or "—") with the relative
// time of the last activity, and the stages, or the cancelled notice instead. Texts from the
// server are plain.
class JobHeader final : public QWidget {
    Q_OBJECT

public:
    explicit JobHeader(QWidget *parent = nullptr);

    void render(const jobs::Job &job, const I18nProvider &i18n);

    [[nodiscard]] QLabel *referenceLabel() const { return m_reference; }
    [[nodiscard]] ui::StatusBadge *badge() const { return m_badge; }
    [[nodiscard]] QLabel *headingLabel() const { return m_heading; }
    [[nodiscard]] QLabel *subtitleLabel() const { return m_subtitle; }
    [[nodiscard]] QLabel *priceLabel() const { return m_price; }
    [[nodiscard]] QLabel *activityLabel() const { return m_activity; }
    [[nodiscard]] StageBar *stageBar() const { return m_stages; }
    [[nodiscard]] QWidget *cancelledNotice() const { return m_cancelled; }

private:
    QLabel *m_reference;
    ui::StatusBadge *m_badge;
    QLabel *m_heading;
    QLabel *m_subtitle;
    QLabel *m_priceCaption;
    QLabel *m_price;
    QLabel *m_activity;
    StageBar *m_stages;
    QWidget *m_cancelled;
    QLabel *m_cancelledText;
};

} // namespace orv
