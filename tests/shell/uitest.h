#pragma once

#include "shell/ui/announcer.h"
#include "shell/ui/icon.h"
#include "shell/ui/theme.h"

#include <QtGui/QFontDatabase>
#include <QtWidgets/QApplication>

#include <vector>

namespace orv::test {

// Gives the test application the program's look: the typeface, our icons (read from the source
// tree) and the theme.
inline void prepareUi()
{
    QFontDatabase::addApplicationFont(QString::fromUtf8(ORV_TEST_FONT_FILE));
    ui::Icon::setFolder(QString::fromUtf8(ORV_TEST_ICON_DIR));
    theme::apply(*qApp);
}

// Records what the elements announce to assistive technology while it lives (one at a time).
class AnnouncementLog final {
public:
    struct Entry {
        QObject *source;
        QString text;
        ui::Announcer::Politeness politeness;
    };

    AnnouncementLog()
    {
        ui::Announcer::setObserver(
            [this](QObject *source, const QString &text, ui::Announcer::Politeness politeness) {
                m_entries.push_back({source, text, politeness});
            });
    }
    ~AnnouncementLog() { ui::Announcer::setObserver({}); }
    AnnouncementLog(const AnnouncementLog &) = delete;
    AnnouncementLog &operator=(const AnnouncementLog &) = delete;

    [[nodiscard]] const std::vector<Entry> &entries() const { return m_entries; }
    [[nodiscard]] int count(const QObject *source) const
    {
        int n = 0;
        for (const Entry &e : m_entries)
            n += e.source == source ? 1 : 0;
        return n;
    }

private:
    std::vector<Entry> m_entries;
};

} // namespace orv::test
