// One keystroke in the searchable list field, redraw included: the search text changes, the
// matches are recomputed and the visible rows (at most 600 in the model) are painted. The
// reference repaints the same open list without a change of text, so the ratio is what a
// keystroke adds to a plain redraw.
#include "core/i18n/i18nprovider.h"
#include "core/storage/memorystore.h"
#include "core/storage/preferencestore.h"
#include "shell/ui/listfield.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

QList<orv::ListOption> options(int count)
{
    static const QStringList makers{u"Bosch"_s,       u"Siemens"_s, u"Delphi"_s,  u"Marelli"_s,
                                    u"Continental"_s, u"Denso"_s,   u"Citroën"_s, u"Škoda"_s};
    QList<orv::ListOption> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        list.append({u"%1 EDC%2C%3"_s.arg(makers[i % makers.size()]).arg(15 + i % 3).arg(i),
                     {},
                     QString::number(i % 40)});
    }
    return list;
}

struct OpenField {
    explicit OpenField(int count)
    {
        field.setOptions(options(count));
        field.resize(420, 48);
        field.show();
        field.open();
        QApplication::processEvents();
        search = field.findChild<QLineEdit *>(u"listFieldSearch"_s);
        list = field.findChild<QListView *>(u"listFieldList"_s);
        if (list && !list->isVisible())
            list = nullptr;
    }
    // What typing does: the field listens to edits, not to programmatic changes.
    void type(const QString &text) const
    {
        search->setText(text);
        Q_EMIT search->textEdited(text);
    }
    orv::MemoryStore store;
    orv::PreferenceStore prefs{store, u"en"_s};
    orv::I18nProvider i18n{prefs};
    orv::ui::ListField field{i18n};
    QLineEdit *search = nullptr;
    QListView *list = nullptr;
};

void keystroke(benchmark::State &state)
{
    OpenField open(int(state.range(0)));
    if (!open.search || !open.list) {
        state.SkipWithError("the open list was not found");
        return;
    }
    // Alternating texts, so every iteration is a real change with many matches.
    const QStringList texts{u"edc 1"_s, u"edc 16"_s};
    int i = 0;
    for (auto _ : state) {
        open.type(texts[i++ % 2]);
        open.list->viewport()->repaint();
    }
}

void reference_redraw(benchmark::State &state)
{
    OpenField open(int(state.range(0)));
    if (!open.search || !open.list) {
        state.SkipWithError("the open list was not found");
        return;
    }
    open.type(u"edc 1"_s);
    for (auto _ : state)
        open.list->viewport()->repaint();
}

} // namespace

BENCHMARK(keystroke)->Arg(331)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(reference_redraw)->Arg(331)->Arg(5000)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
