#pragma once

#include <QtCore/QString>
#include <QtWidgets/QWidget>

class QLabel;
class QVBoxLayout;

namespace orv {

namespace ui {
class Card;
class CardHeader;
} // namespace ui

// The card of one step of the request wizard: a header with the step's number in a disc, its
// title and an optional subtitle (actions may join the header), then the step's content.
//
// Locked (the functions step before a vehicle is chosen): the content is dimmed and disabled, so
// it takes neither pointer nor keyboard and leaves the Tab order, and the lock text is shown over
// it, centred. Controls the owner disabled itself stay disabled after unlocking. Texts are plain;
// the owner keeps them in the current language. Main thread only.
class StepCard final : public QWidget {
    Q_OBJECT

public:
    explicit StepCard(int number, QWidget *parent = nullptr);

    void setNumber(int number);
    [[nodiscard]] int number() const;
    void setTitle(const QString &title);
    [[nodiscard]] QString title() const;
    // An empty subtitle hides it.
    void setSubtitle(const QString &subtitle);
    [[nodiscard]] QString subtitle() const;
    [[nodiscard]] ui::CardHeader *header() const { return m_header; }

    // Where the step puts its widgets: a column without margins.
    [[nodiscard]] QWidget *content() const { return m_content; }
    [[nodiscard]] QVBoxLayout *contentLayout() const { return m_contentLayout; }

    void setLocked(bool locked, const QString &text = {});
    [[nodiscard]] bool isLocked() const { return m_locked; }
    // The text over the locked content (kept while unlocked, not shown).
    [[nodiscard]] QLabel *lockLabel() const { return m_lockText; }

private:
    ui::Card *m_card;
    ui::CardHeader *m_header;
    QWidget *m_content;
    QVBoxLayout *m_contentLayout;
    QWidget *m_lock;
    QLabel *m_lockText;
    bool m_locked = false;
};

} // namespace orv
