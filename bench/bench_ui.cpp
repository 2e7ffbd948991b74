// Speed of the main window on the full sample set: start-up to the first entry, a move to the
// next row, the list of every character, a search from the key press to the first entry, and the
// first showing of each index window.
#include "bs.h"
#include "kangxi.h"
#include "py.h"
#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/url_opener.h"
#include "startup.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QKeyEvent>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

const QString sampleDir = QStringLiteral(TELVARIN_SAMPLE_DIR);

// Counts the boxes instead of showing them: a benchmark that meets one reports an error.
struct CountingDialogs : platform::Dialogs {
    void error(const QString&, const QString& text) override { last = text, ++count; }
    void warning(const QString& text) override { last = text, ++count; }
    void styleError(const QString& text) override { last = text, ++count; }
    int count = 0;
    QString last;
} boxes;

bool sampleReady(benchmark::State& state) {
    if (QFile::exists(sampleDir + "/kangxi2.dbx") && QFile::exists(sampleDir + "/kangxi.dbx")) return true;
    state.SkipWithError("the sample set (kangxi2.dbx, kangxi.dbx) is not in TELVARIN_SAMPLE_DIR");
    return false;
}

bool clean(benchmark::State& state) {
    if (boxes.count == 0) return true;
    state.SkipWithError(boxes.last.toStdString().c_str());
    return false;
}

std::unique_ptr<platform::Application> start() {
    auto app = std::make_unique<platform::Application>();
    startUp(*app);
    return app;
}

// A key as the user types it: press and release, through the widget's event handling.
void key(QWidget* w, Qt::Key k, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &press);
    QCoreApplication::sendEvent(w, &release);
}

// One started application shared by the benchmarks that work in a running window.
std::unique_ptr<platform::Application> app;
platform::Application* running() {
    if (!app) {
        app = start();
        app->showMainForm();
    }
    return app.get();
}

void BM_StartUpToFirstEntry(benchmark::State& state) {
    if (!sampleReady(state)) return;
    for (auto _ : state) {
        auto app = start();   // style, title, the three windows; the first entry loads inside
        state.PauseTiming();
        if (Form2->GroupBox1->title().trimmed().isEmpty() || !clean(state)) return;
        app.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUpToFirstEntry)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_MoveToNextRow(benchmark::State& state) {
    if (!sampleReady(state)) return;
    running();
    TForm2* w = Form2;
    w->Button2->click();
    w->DBGrid1->setFocus();
    int rows = w->DBGrid1->model()->rowCount();
    for (auto _ : state) {
        if (w->ADOQuery1->currentRow() + 1 >= rows) {
            state.PauseTiming();
            key(w->DBGrid1, Qt::Key_Home);
            state.ResumeTiming();
        }
        key(w->DBGrid1, Qt::Key_Down);
    }
    clean(state);
}
BENCHMARK(BM_MoveToNextRow)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ListEveryCharacter(benchmark::State& state) {
    if (!sampleReady(state)) return;
    running();
    for (auto _ : state) Form2->Button2->click();   // "刷新列表"
    state.counters["rows"] = Form2->DBGrid1->model()->rowCount();
    clean(state);
}
BENCHMARK(BM_ListEveryCharacter)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void searchFromEnter(benchmark::State& state, const QString& text) {
    if (!sampleReady(state)) return;
    running();
    TForm2* w = Form2;
    w->Edit1->setText(text);
    for (auto _ : state) key(w->Edit1, Qt::Key_Return, QStringLiteral("\r"));
    state.counters["rows"] = w->DBGrid1->model()->rowCount();
    if (w->DBGrid1->model()->rowCount() == 0) state.SkipWithError("nothing found");
    clean(state);
}

void BM_SearchByCharacter(benchmark::State& state) { searchFromEnter(state, QStringLiteral("丁")); }
BENCHMARK(BM_SearchByCharacter)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_SearchByExtensionBCharacter(benchmark::State& state) { searchFromEnter(state, QStringLiteral("𠀀")); }
BENCHMARK(BM_SearchByExtensionBCharacter)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_SearchByCode(benchmark::State& state) { searchFromEnter(state, QStringLiteral("4E01")); }
BENCHMARK(BM_SearchByCode)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The user's first click on an index window's button in a freshly started program, up to the
// window painted with its buttons. The start-up's own later work (spare-time steps after the main
// window's first paint) is done before the click, as it is by the time a user can click.
void firstShowing(benchmark::State& state, QPushButton* TForm2::*opener, QWidget* (*window)()) {
    if (!sampleReady(state)) return;
    for (auto _ : state) {
        state.PauseTiming();
        auto app = start();
        app->showMainForm();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        (Form2->*opener)->click();
        QCoreApplication::processEvents();
        window()->repaint();
        state.PauseTiming();
        if (!window()->isVisible() || window()->findChildren<QPushButton*>().size() < 200 || !clean(state)) {
            state.SkipWithError("the index window did not show its buttons");
            return;
        }
        app.reset();
        state.ResumeTiming();
    }
}

void BM_FirstShowingOfPinyinWindow(benchmark::State& state) {
    firstShowing(state, &TForm2::Button4, [] { return static_cast<QWidget*>(fpy); });
}
BENCHMARK(BM_FirstShowingOfPinyinWindow)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(10)->ReportAggregatesOnly(true);

void BM_FirstShowingOfRadicalWindow(benchmark::State& state) {
    firstShowing(state, &TForm2::Button3, [] { return static_cast<QWidget*>(fbs); });
}
BENCHMARK(BM_FirstShowingOfRadicalWindow)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(10)->ReportAggregatesOnly(true);

// On an X server (scripts/bench-startup runs these on Xvfb with QT_QPA_PLATFORM=xcb): a click on
// an index window's button to that window painted with its buttons (its last button's paint, the
// flush follows at once), in a program started 400 ms before, as a user's first click comes; the
// later showing follows a hide.
void runLoopFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double clickToPainted(QPushButton* opener, QWidget* window) {
    struct Painted : QObject {
        bool seen = false;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) seen = true;
            return false;
        }
    } painted;
    QElapsedTimer t;
    t.start();
    opener->click();
    const auto buttons = window->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
    if (buttons.isEmpty()) return -1;
    buttons.last()->installEventFilter(&painted);
    while (!painted.seen && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return painted.seen ? t.nsecsElapsed() / 1e6 : -1;
}

void showing(benchmark::State& state, QPushButton* TForm2::*opener, QWidget* (*window)(), bool later) {
    if (!sampleReady(state)) return;
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        state.SkipWithError("needs an X server (QT_QPA_PLATFORM=xcb)");
        return;
    }
    for (auto _ : state) {
        auto app = start();
        app->showMainForm();
        runLoopFor(400);
        double ms = clickToPainted(Form2->*opener, window());
        if (later && ms >= 0) {
            window()->hide();
            runLoopFor(100);
            ms = clickToPainted(Form2->*opener, window());
        }
        if (ms < 0 || !clean(state)) {
            state.SkipWithError("the index window was not painted");
            return;
        }
        state.SetIterationTime(ms / 1e3);
        app.reset();
    }
}

QWidget* pinyinWindow() { return fpy; }
QWidget* radicalWindow() { return fbs; }
void BM_ClickToPinyinWindowPainted_First(benchmark::State& s) { showing(s, &TForm2::Button4, pinyinWindow, false); }
void BM_ClickToPinyinWindowPainted_Later(benchmark::State& s) { showing(s, &TForm2::Button4, pinyinWindow, true); }
void BM_ClickToRadicalWindowPainted_First(benchmark::State& s) { showing(s, &TForm2::Button3, radicalWindow, false); }
void BM_ClickToRadicalWindowPainted_Later(benchmark::State& s) { showing(s, &TForm2::Button3, radicalWindow, true); }
BENCHMARK(BM_ClickToPinyinWindowPainted_First)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_ClickToPinyinWindowPainted_Later)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_ClickToRadicalWindowPainted_First)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_ClickToRadicalWindowPainted_Later)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(9)->ReportAggregatesOnly(true);
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    platform::setDialogs(&boxes);
    struct NoBrowser : platform::UrlOpener {
        void open(const QString&) override {}
    } noBrowser;
    platform::setUrlOpener(&noBrowser);
    // The program's folder holds kangxi2.dbx; kangxi.dbx is found in the current folder.
    platform::Application::setProgramFolder(sampleDir);
    QDir::setCurrent(sampleDir);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    app.reset();   // the windows go before the Qt application
    return 0;
}
