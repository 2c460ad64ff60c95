#pragma once

#include "jobs/records/jobrecord.h"
#include "shell/ui/modal.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <array>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;
class QWidget;

namespace orv {

struct ScreenContext;
class CaseDraft;
class JobDetailBackend;
class VehicleFields;
class VehicleTypeTabs;

namespace ui {
class AlertBox;
class Button;
class CheckBox;
class ListField;
class LiveTexts;
class LoadingPanel;
class Toggle;
} // namespace ui

// The dialog of a cancel, modify or revision request, drawn over the window: the reason (focused
// on opening, at most 2,000 characters); for `modify` the "new vehicle" switch with the vehicle
// picker (type tabs, then the immobilizer menu's brand and ECU or the four list fields of the
// vehicle file, or hand-typed fields for a quote-priced job) and the functions of the job
// catalogue as check boxes; the error of the last failed send; Cancel and Send. Everything it
// holds lives in its CaseDraft and is discarded when it closes (Escape, a click outside, Cancel
// or a successful send). It deletes itself once closed. UI thread only.
class CaseDialog final : public QObject {
    Q_OBJECT

public:
    CaseDialog(ScreenContext &context, std::shared_ptr<JobDetailBackend> backend,
               const jobs::Job &job, const QString &kind, QWidget *host);
    ~CaseDialog() override;

    void open();

    [[nodiscard]] CaseDraft &draft() const { return *m_draft; }
    [[nodiscard]] ui::Modal *modal() const { return m_modal; }
    [[nodiscard]] QPlainTextEdit *reasonEdit() const { return m_reason; }
    [[nodiscard]] ui::Toggle *vehicleSwitch() const { return m_vehicleSwitch; }
    [[nodiscard]] QList<ui::CheckBox *> operationBoxes() const;
    [[nodiscard]] ui::Button *sendButton() const { return m_send; }
    [[nodiscard]] ui::AlertBox *errorBox() const { return m_error; }
    [[nodiscard]] VehicleFields *vehicleFields() const { return m_fields; }
    [[nodiscard]] QLineEdit *manualEdit(int level) const { return m_manualEdits.at(size_t(level)); }

Q_SIGNALS:
    void closed();

private:
    void buildModify(QVBoxLayout *column);
    QWidget *buildPicker();
    void render();
    void renderPicker();
    void renderOperations();

    ScreenContext &m_context;
    std::unique_ptr<CaseDraft> m_draft;
    ui::LiveTexts *m_texts;
    QPointer<ui::Modal> m_modal;
    QPlainTextEdit *m_reason = nullptr;
    ui::Toggle *m_vehicleSwitch = nullptr;
    QLabel *m_vehicleLine = nullptr;
    QWidget *m_picker = nullptr;
    ui::LoadingPanel *m_pickerLoading = nullptr;
    ui::AlertBox *m_immoEmpty = nullptr;
    VehicleTypeTabs *m_typeTabs = nullptr;
    ui::Toggle *m_manualSwitch = nullptr;
    VehicleFields *m_fields = nullptr;
    QWidget *m_immoFields = nullptr;
    ui::ListField *m_immoBrand = nullptr;
    ui::ListField *m_immoEcu = nullptr;
    QWidget *m_manualFields = nullptr;
    std::array<QLineEdit *, 4> m_manualEdits{};
    ui::LoadingPanel *m_operationsLoading = nullptr;
    QWidget *m_operations = nullptr;
    QVBoxLayout *m_operationList = nullptr;
    QStringList m_shownOffers;
    ui::AlertBox *m_error = nullptr;
    ui::Button *m_send = nullptr;
};

} // namespace orv
