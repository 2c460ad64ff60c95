/*
 * Holds the profile screen's widgets together with the small record of what was last placed and
 * drawn. The page owns its model, and the accessors lend out the model and the widgets without
 * giving up ownership. Layout state and session state are kept apart, so a resize does not redraw
 * the sessions and a model change need not lay out the form again.
 */
#pragma once

#include "account/profile/profilemodel.h"

#include <QtCore/QHash>
#include <QtWidgets/QWidget>

#include <memory>

class QBoxLayout;
class QGridLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace orv {

struct ScreenContext;

namespace ui {
class AlertBox;
class Button;
class Field;
class LiveTexts;
class PageHeader;
class SegmentedControl;
class StatusBadge;
} // namespace ui

namespace account {

// The profile screen (/profile): the billing form on the left, the wallet and security cards on
// the right on wide windows; one column on narrow ones. Everything it shows comes from its
// ProfileModel; server texts are shown as plain text.
class ProfilePage final : public QWidget {
    Q_OBJECT

public:
    explicit ProfilePage(ScreenContext &context, QWidget *parent = nullptr);
    ~ProfilePage() override;

    [[nodiscard]] ProfileModel &model() const { return *m_model; }
    // The key is a billing rule's name; an unknown name gives null.
    [[nodiscard]] QLineEdit *edit(const QString &field) const { return m_edits.value(field); }
    [[nodiscard]] ui::Field *field(const QString &name) const { return m_fields.value(name); }
    [[nodiscard]] ui::SegmentedControl *typeChoice() const { return m_type; }
    [[nodiscard]] ui::AlertBox *errorBox() const { return m_error; }
    [[nodiscard]] ui::Button *saveButton() const { return m_save; }
    [[nodiscard]] ui::StatusBadge *walletBadge() const { return m_walletBadge; }
    [[nodiscard]] ui::StatusBadge *tierBadge() const { return m_tierBadge; }
    // Ask again after a redraw, because the rows and their buttons are replaced.
    [[nodiscard]] QList<ui::Button *> revokeButtons() const;
    [[nodiscard]] QWidget *sessionsPlaceholder() const { return m_sessionsLoading; }
    [[nodiscard]] ui::Button *changePasswordButton() const { return m_changePassword; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildBillingCard();
    QWidget *buildWalletCard();
    QWidget *buildSecurityCard();
    void render();
    void renderSessions();
    void placeFields();
    void applyWidth();

    // Held by reference, so the context must outlive the page.
    ScreenContext &m_context;
    std::unique_ptr<ProfileModel> m_model;
    ui::LiveTexts *m_texts;
    ui::PageHeader *m_header = nullptr;
    QBoxLayout *m_columns = nullptr;
    QWidget *m_left = nullptr;
    QWidget *m_right = nullptr;
    // Has a meaning only once m_placed is true.
    bool m_wide = false;
    bool m_placed = false;
    ui::SegmentedControl *m_type = nullptr;
    QGridLayout *m_form = nullptr;
    QHash<QString, QLineEdit *> m_edits;
    QHash<QString, ui::Field *> m_fields;
    // The italyShown() value the form was last placed for.
    bool m_italyPlaced = false;
    ui::AlertBox *m_error = nullptr;
    ui::Button *m_save = nullptr;
    ui::StatusBadge *m_walletBadge = nullptr;
    ui::StatusBadge *m_tierBadge = nullptr;
    QWidget *m_sessionsLoading = nullptr;
    // Null until the security card is built, which render() uses as its sign that drawing can
    // start.
    QVBoxLayout *m_sessionRows = nullptr;
    QList<SessionRecord> m_shownSessions;
    // Cleared to force the rows to be drawn again although m_shownSessions is unchanged.
    bool m_sessionsShown = false;
    ui::Button *m_changePassword = nullptr;
};

} // namespace account
} // namespace orv
