// The parameter grid with 10,000 parameters (building it, refresh ticks with
// nothing new, with a poller that changed nothing, with 100 changed values),
// the editing of such a document with its grid window attached (one
// parameter's edit or its undo, a duplicate or its delete, a value taken and
// undone), and the output pane taking a million lines from a worker at full speed.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTimer>
#include <atomic>
#include <string>
#include <thread>

#include <QUndoStack>
#include <memory>

#include "child_frame.h"
#include "document.h"
#include "document/document_editor.h"
#include "grid_model.h"
#include "grid_view.h"
#include "log/log.h"
#include "main_window.h"
#include "output_pane.h"
#include "text/encoding.h"

namespace {

using namespace nlt;

void FillDocument(nltConfigDoc& doc, int parameters) {
    std::lock_guard lock(doc.Mutex());
    doc.tags.clear();
    doc.tags.reserve(static_cast<size_t>(parameters));
    const std::string group = Utf8ToCp1251("Группа ");
    const std::string name = Utf8ToCp1251("Температура масла в поддоне ");
    const std::string range = Utf8ToCp1251("-40...150 °C");
    const std::string comment = Utf8ToCp1251("Датчик на входе теплообменника");
    for (int i = 0; i < parameters; ++i) {
        opcTagInfo t;
        t.id = i + 1;
        t.address = i / 2;
        t.kind = kKindPolled;
        t.valueType = (i % 3 == 0) ? 4 : 2;
        t.writable = i % 2;
        t.groupName = group + std::to_string(i / 100);
        t.name = name + std::to_string(i);
        t.number = std::to_string(i / 100) + "." + std::to_string(i % 100);
        t.range = range;
        t.comment = comment;
        t.rawValue = i;
        if (t.valueType == 4) t.corrections = {{CorrectionMultiply, 0, 0.1}, {CorrectionAdd, 0, -40.0}};
        doc.tags.push_back(std::move(t));
    }
}

// Shows the widget at 1000x700 and lets it lay itself out and paint once.
void ShowOnScreen(QWidget& widget) {
    widget.resize(1000, 700);
    widget.show();
    QApplication::processEvents();
}

void BM_GridModelFill(benchmark::State& state) {
    nltConfigDoc doc;
    FillDocument(doc, static_cast<int>(state.range(0)));
    nltGridModel model;
    for (auto _ : state) model.SetDocument(&doc);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GridModelFill)->Arg(10000)->Unit(benchmark::kMillisecond);

// The whole view: model, grouping, opening every group, first layout and paint.
void BM_GridViewBuild(benchmark::State& state) {
    nltConfigDoc doc;
    FillDocument(doc, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        nltGridView view(&doc);
        ShowOnScreen(view);
        benchmark::DoNotOptimize(view.grab());
    }
}
BENCHMARK(BM_GridViewBuild)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_GridRefreshIdle(benchmark::State& state) {
    nltConfigDoc doc;
    FillDocument(doc, static_cast<int>(state.range(0)));
    nltGridView view(&doc);
    ShowOnScreen(view);
    for (auto _ : state) benchmark::DoNotOptimize(view.GridModel()->RefreshIfChanged());
}
BENCHMARK(BM_GridRefreshIdle)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A tick while a poller runs but no value has changed: every row is compared.
void BM_GridRefreshPolledUnchanged(benchmark::State& state) {
    nltConfigDoc doc;
    FillDocument(doc, static_cast<int>(state.range(0)));
    nltGridView view(&doc);
    ShowOnScreen(view);
    for (auto _ : state) {
        doc.Session().Touch();
        benchmark::DoNotOptimize(view.GridModel()->RefreshIfChanged());
    }
}
BENCHMARK(BM_GridRefreshPolledUnchanged)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A tick in which 100 of the 10,000 values changed (a busy poller).
void BM_GridRefresh100Changed(benchmark::State& state) {
    nltConfigDoc doc;
    FillDocument(doc, static_cast<int>(state.range(0)));
    nltGridView view(&doc);
    ShowOnScreen(view);
    int32_t bump = 0;
    for (auto _ : state) {
        {
            std::lock_guard lock(doc.Mutex());
            ++bump;
            for (size_t i = 0; i < doc.tags.size(); i += 100) doc.tags[i].rawValue = bump;
        }
        doc.Session().Touch();  // as the poller does after each step
        benchmark::DoNotOptimize(view.GridModel()->RefreshIfChanged());
        QApplication::processEvents();  // includes the repaint of the visible changed cells
    }
}
BENCHMARK(BM_GridRefresh100Changed)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A million log lines from a worker at full speed into a visible output pane.
// Counters: the longest the UI thread went without serving a 2 ms timer, the
// bytes the pane holds against the bytes of the texts, the lines it kept and
// the lines dropped from its queue.
void BM_OutputPaneMillionLines(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    double worstGapMs = 0, heldBytes = 0, textBytes = 0, keptLines = 0, dropped = 0;
    for (auto _ : state) {
        CMainFrame frame;
        ShowOnScreen(frame);
        SetDebugLevel(7);

        QElapsedTimer sinceTick;
        sinceTick.start();
        qint64 worst = 0;
        QTimer ticker;
        ticker.setInterval(2);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            worst = std::max(worst, sinceTick.elapsed());
            sinceTick.restart();
        });
        ticker.start();

        std::atomic<size_t> bytes{0};
        std::atomic<bool> done{false};
        std::thread worker([&] {
            size_t total = 0;
            for (int i = 0; i < lines; ++i) {
                std::string line = "TRACE: request built for device COM 1, register " + std::to_string(i);
                total += line.size();
                LogMessage(LogTrace, std::move(line));
            }
            bytes = total;
            done = true;
        });
        OutputModel* model = frame.Output()->Model();
        // The pane keeps its last lines, and a queue that fills drops its oldest.
        while (!done || frame.Output()->Pending() != 0) QApplication::processEvents(QEventLoop::AllEvents, 5);
        worker.join();
        frame.Output()->Flush();
        ticker.stop();
        worstGapMs = static_cast<double>(worst);
        heldBytes = static_cast<double>(model->BytesHeld());
        textBytes = static_cast<double>(bytes.load());
        keptLines = static_cast<double>(model->LineCount());
        dropped = static_cast<double>(frame.Output()->Dropped());
        SetDebugLevel(0);
    }
    state.counters["worst_ui_gap_ms"] = worstGapMs;
    state.counters["held_MB"] = heldBytes / 1e6;
    state.counters["text_MB"] = textBytes / 1e6;
    state.counters["kept_lines"] = keptLines;
    state.counters["dropped_lines"] = dropped;
    state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_OutputPaneMillionLines)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

// A document window (grid view and model) on a document of `parameters`.
struct EditedDocument {
    explicit EditedDocument(int parameters) : document(std::make_shared<nltDocument>()) {
        FillDocument(document->Doc(), parameters);
        window = std::make_unique<CChildFrame>(document);
        window->resize(1000, 700);
    }
    std::shared_ptr<nltDocument> document;
    std::unique_ptr<CChildFrame> window;
};

// One step an iteration, in turn: a parameter's fields changed (as the
// parameter dialog's OK does: the records copied out, the one replaced), then
// that edit undone; the grid rebuilds its rows after each.
void BM_EditParameterOrUndo(benchmark::State& state) {
    EditedDocument e(static_cast<int>(state.range(0)));
    nltDocument& doc = *e.document;
    const size_t middle = static_cast<size_t>(state.range(0) / 2);
    bool edit = true;
    for (auto _ : state) {
        if (edit) {
            const std::vector<opcTagInfo> tags = doc.Doc().GetTags();
            opcTagInfo changed = tags[middle];
            changed.name += "*";
            changed.address += 20000;
            doc.PushTagChange(ReplaceTags(tags, {{middle, changed}}), QStringLiteral("edit"));
        } else {
            doc.UndoStack()->undo();
        }
        edit = !edit;
    }
    state.counters["grid_rows"] = e.window->View()->GridModel()->ParameterCount();
}
BENCHMARK(BM_EditParameterOrUndo)->Arg(10000)->Unit(benchmark::kMillisecond);

// One step an iteration, in turn: a parameter duplicated, then the copy deleted.
void BM_AddOrDeleteParameter(benchmark::State& state) {
    EditedDocument e(static_cast<int>(state.range(0)));
    nltDocument& doc = *e.document;
    const int32_t middle = static_cast<int32_t>(state.range(0) / 2);
    int32_t copy = 0;
    for (auto _ : state) {
        if (copy == 0) copy = DocumentEditor::Duplicate(doc, {middle}, nullptr);
        else {
            DocumentEditor::Delete(doc, {copy}, nullptr);
            copy = 0;
        }
    }
    state.counters["grid_rows"] = e.window->View()->GridModel()->ParameterCount();
}
BENCHMARK(BM_AddOrDeleteParameter)->Arg(10000)->Unit(benchmark::kMillisecond);

// One step an iteration: the values of 100 parameters taken into the document
// (as "Взять из устройства" does), then undone.
void BM_TakeValuesOrUndo(benchmark::State& state) {
    EditedDocument e(static_cast<int>(state.range(0)));
    nltDocument& doc = *e.document;
    std::vector<int32_t> ids;
    for (int32_t id = 1; id <= 100; ++id) ids.push_back(id * 50);
    bool take = true;
    int32_t round = 0;
    for (auto _ : state) {
        if (take) {
            ++round;
            TagChange change = ValuesChangedBy(doc.Doc(), ids, [&] {
                std::lock_guard lock(doc.Doc().Mutex());
                for (int32_t id : ids) doc.Doc().tags[static_cast<size_t>(id - 1)].rawValue += round;
            });
            doc.PushTagChange(std::move(change), QStringLiteral("take"));
        } else {
            doc.UndoStack()->undo();
        }
        take = !take;
    }
}
BENCHMARK(BM_TakeValuesOrUndo)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
