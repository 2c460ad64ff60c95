#pragma once

#include <QtWidgets/QWidget>

#include <memory>

class QGridLayout;
class QLabel;
class QLineEdit;

namespace orv {

struct ScreenContext;

namespace ui {
class AlertBox;
class Button;
class CheckBox;
class LiveTexts;
class PageHeader;
class SegmentedControl;
} // namespace ui

namespace account {

class SettingsModel;

// The settings screen (/settings): language, notifications with their test, the server, and
// what the program is with the state of its live connection. Cards in two columns on wide
// windows, one column on narrow ones. Everything it shows comes from its SettingsModel.
class SettingsPage final : public QWidget {
    Q_OBJECT

public:
    explicit SettingsPage(ScreenContext &context, QWidget *parent = nullptr);
    ~SettingsPage() override;

    [[nodiscard]] SettingsModel &model() const { return *m_model; }
    [[nodiscard]] ui::SegmentedControl *languageChoice() const { return m_language; }
    [[nodiscard]] ui::CheckBox *notificationsBox() const { return m_notifications; }
    [[nodiscard]] ui::CheckBox *soundBox() const { return m_sound; }
    [[nodiscard]] ui::AlertBox *deniedBox() const { return m_denied; }
    [[nodiscard]] ui::Button *testButton() const { return m_test; }
    [[nodiscard]] QLineEdit *serverEdit() const { return m_server; }
    [[nodiscard]] ui::Button *serverSaveButton() const { return m_save; }
    [[nodiscard]] QLabel *realtimeLabel() const { return m_realtime; }
    [[nodiscard]] QLabel *versionLabel() const { return m_version; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildLanguageCard();
    QWidget *buildNotificationsCard();
    QWidget *buildServerCard();
    QWidget *buildAboutCard();
    void render();
    void applyWidth();
    void saveServer();

    ScreenContext &m_context;
    std::unique_ptr<SettingsModel> m_model;
    ui::LiveTexts *m_texts;
    ui::PageHeader *m_header = nullptr;
    QGridLayout *m_grid = nullptr;
    QList<QWidget *> m_cards;
    bool m_wide = false;
    bool m_placed = false;
    ui::SegmentedControl *m_language = nullptr;
    ui::CheckBox *m_notifications = nullptr;
    ui::CheckBox *m_sound = nullptr;
    ui::AlertBox *m_denied = nullptr;
    ui::Button *m_test = nullptr;
    QLineEdit *m_server = nullptr;
    ui::Button *m_save = nullptr;
    QLabel *m_version = nullptr;
    QLabel *m_realtime = nullptr;
};

} // namespace account
} // namespace orv
