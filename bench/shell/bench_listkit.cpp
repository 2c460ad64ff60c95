// The list kit against the plainest Qt list: N rows handed to the model and the first screen of
// a shown 1360×880 view painted. The reference is a QListView over a QStringListModel of the same
// titles; the list kit paints more per row (icon, subtitle, meta, badge pill, unread dot), and the
// ratio is what that costs on the screen a user waits for.
#include "shell/ui/icon.h"
#include "shell/ui/listmodel.h"
#include "shell/ui/listtable.h"
#include "shell/ui/listview.h"

#include <QtCore/QStringListModel>
#include <QtGui/QFontDatabase>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListView>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

const QSize kWindow{1360, 880};

QList<orv::ui::ListRow> makeRows(int count)
{
    QList<orv::ui::ListRow> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        orv::ui::ListRow row;
        row.id = QString::number(i);
        row.title = u"Job %1 · Bosch EDC17C%2 · Stage 1"_s.arg(i).arg(i % 90);
        row.subtitle = u"AB%1CD · Volkswagen Golf 2.0 TDI"_s.arg(100 + i % 900);
        row.meta = u"12/03/2026 14:%1"_s.arg(i % 60, 2, 10, QChar(u'0'));
        row.badge = i % 2 ? u"In progress"_s : u"Completed"_s;
        row.badgeTone = i % 2 ? orv::theme::Tone::Cyan : orv::theme::Tone::Emerald;
        row.unread = i % 4 == 0;
        row.iconName = u"car"_s;
        row.cells = {row.subtitle, u"€ %1,00"_s.arg(i)};
        rows.append(row);
    }
    return rows;
}

QStringList titles(const QList<orv::ui::ListRow> &rows)
{
    QStringList list;
    list.reserve(rows.size());
    for (const orv::ui::ListRow &row : rows)
        list.append(row.title);
    return list;
}

template<typename View>
void show(View &view)
{
    view.resize(kWindow);
    view.show();
    QApplication::processEvents();
}

// What happens between an answer arriving and the user seeing it: the posted relayout runs,
// then the visible rows paint.
void firstScreen(QAbstractItemView &view)
{
    QApplication::processEvents();
    view.viewport()->repaint();
}

void listkit_list(benchmark::State &state)
{
    const QList<orv::ui::ListRow> rows = makeRows(int(state.range(0)));
    orv::ui::ListModel model;
    orv::ui::ListView view;
    view.setModel(&model);
    show(view);
    for (auto _ : state) {
        model.setRows(rows);
        firstScreen(view);
    }
}

void listkit_table(benchmark::State &state)
{
    const QList<orv::ui::ListRow> rows = makeRows(int(state.range(0)));
    orv::ui::ListModel model;
    using Content = orv::ui::ListColumn::Content;
    model.setColumns({{u"Job"_s, Content::Title, 0, 0},
                      {u"Plate"_s, Content::Cell, 0, 260},
                      {u"Amount"_s, Content::Cell, 1, 120},
                      {u"State"_s, Content::Badge, 0, 140},
                      {u"Date"_s, Content::Meta, 0, 140}});
    orv::ui::ListTable view;
    view.setModel(&model);
    show(view);
    for (auto _ : state) {
        model.setRows(rows);
        firstScreen(view);
    }
}

void reference_plain_list(benchmark::State &state)
{
    const QStringList texts = titles(makeRows(int(state.range(0))));
    QStringListModel model;
    QListView view;
    view.setUniformItemSizes(true);
    view.setModel(&model);
    show(view);
    for (auto _ : state) {
        model.setStringList(texts);
        firstScreen(view);
    }
}

} // namespace

BENCHMARK(listkit_list)->Arg(10'000)->Arg(1'000)->Unit(benchmark::kMillisecond);
BENCHMARK(listkit_table)->Arg(10'000)->Arg(1'000)->Unit(benchmark::kMillisecond);
BENCHMARK(reference_plain_list)->Arg(10'000)->Arg(1'000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QFontDatabase::addApplicationFont(QString::fromUtf8(ORV_BENCH_FONT_FILE));
    orv::ui::Icon::setFolder(QString::fromUtf8(ORV_BENCH_ICON_DIR));
    orv::theme::apply(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
