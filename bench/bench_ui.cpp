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
#include <QProcess>
#include <QPushButton>
#include <QRegion>
#include <QKeyEvent>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <poll.h>
#include <string>
#include <thread>
#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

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

// On an X server (scripts/bench-startup runs these on Xvfb with QT_QPA_PLATFORM=xcb): a click on an
// index window's button to that window painted with its buttons, as the X server sees them. Each
// figure comes from a fresh program (a child process), whose first showing pays what a user's
// first click pays; its click starts 400 ms after the main window showed, as a user's first click
// comes. The click is the X server's (XTEST press and release on the button, the pointer resting
// on it before; timed from the release), and the window counts as painted when the server's
// damage after its map covers the whole window. The later showing follows a hide in the same child.

// The X server's view, on a connection of its own, read on a thread of its own so that its time
// stamps are taken when the server's events arrive, whatever the program's thread is doing.
class ServerView {
public:
    bool open(std::string& why) {
        c_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c_)) return why = "cannot connect to the X server", false;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c_, &xcb_damage_id);
        if (!damage || !damage->present) return why = "the X server has no DAMAGE extension", false;
        const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(c_, &xcb_test_id);
        if (!xtest || !xtest->present) return why = "the X server has no XTEST extension", false;
        damageEvent_ = damage->first_event + XCB_DAMAGE_NOTIFY;
        free(xcb_damage_query_version_reply(c_, xcb_damage_query_version(c_, 1, 1), nullptr));
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_damage_create(c_, xcb_generate_id(c_), root_, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
        return true;
    }
    ~ServerView() {
        if (c_) xcb_disconnect(c_);
    }
    void movePointer(QPoint at) {
        xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, int16_t(at.x()), int16_t(at.y()), 0);
        xcb_flush(c_);
    }
    // Presses the first button where the pointer is and, as a hand does, releases it a moment
    // later (the click), then waits for the first top-level window mapped after the release to
    // be covered by damage: milliseconds from the release, or -1.
    double clickToWindowPainted() {
        xcb_test_fake_input(c_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c_);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        drain();
        QElapsedTimer t;
        t.start();
        xcb_test_fake_input(c_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c_);
        QRect window;
        QRegion painted;
        while (t.elapsed() < 5000) {
            xcb_generic_event_t* e = xcb_poll_for_event(c_);
            if (!e) {
                pollfd p{xcb_get_file_descriptor(c_), POLLIN, 0};
                if (::poll(&p, 1, 100) < 0 && errno != EINTR) return -1;
                if (xcb_connection_has_error(c_)) return -1;
                continue;
            }
            const int type = e->response_type & 0x7f;
            if (type == XCB_MAP_NOTIFY && window.isNull()) {
                const auto* m = reinterpret_cast<xcb_map_notify_event_t*>(e);
                if (!m->override_redirect) {
                    if (auto* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, m->window), nullptr)) {
                        window = QRect(g->x + g->border_width, g->y + g->border_width, g->width, g->height);
                        free(g);
                    }
                }
            } else if (type == damageEvent_ && !window.isNull()) {
                const auto* d = reinterpret_cast<xcb_damage_notify_event_t*>(e);
                painted += QRect(d->area.x, d->area.y, d->area.width, d->area.height) & window;
                if ((QRegion(window) - painted).isEmpty()) {
                    free(e);
                    return t.nsecsElapsed() / 1e6;
                }
            }
            free(e);
        }
        return -1;
    }

private:
    void drain() {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) free(e);
    }
    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0;
    int damageEvent_ = -1;
};

void runLoopFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The program's thread runs its event loop while the server view's thread clicks and waits.
double clickToPainted(ServerView& server, QPushButton* opener) {
    server.movePointer(opener->mapToGlobal(opener->rect().center()));
    runLoopFor(100);
    QEventLoop loop;
    double ms = -1;
    std::thread clicker([&] {
        ms = server.clickToWindowPainted();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    clicker.join();
    return ms;
}

// The child: prints the figure of one showing ("first" or "later") of one window, or why none.
int clickChild(const QString& which, bool later) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "needs an X server (QT_QPA_PLATFORM=xcb)\n");
        return 1;
    }
    ServerView server;
    std::string why;
    if (!server.open(why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }
    auto app = start();
    app->showMainForm();
    runLoopFor(400);
    QPushButton* opener = which == QLatin1String("pinyin") ? Form2->Button4 : Form2->Button3;
    QWidget* window = which == QLatin1String("pinyin") ? static_cast<QWidget*>(fpy) : static_cast<QWidget*>(fbs);
    double ms = clickToPainted(server, opener);
    if (later && ms >= 0) {
        window->hide();
        runLoopFor(100);
        ms = clickToPainted(server, opener);
    }
    if (ms < 0 || !window->isVisible() || window->findChildren<QPushButton*>().size() < 200) {
        std::fprintf(stderr, "the index window was not painted\n");
        return 1;
    }
    if (boxes.count) {
        std::fprintf(stderr, "%s\n", boxes.last.toStdString().c_str());
        return 1;
    }
    std::printf("%.3f\n", ms);
    app.reset();
    return 0;
}

void showing(benchmark::State& state, const char* which, bool later) {
    if (!sampleReady(state)) return;
    for (auto _ : state) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--click-child"), QLatin1String(which), later ? QStringLiteral("later") : QStringLiteral("first")});
        bool ok = false;
        double ms = -1;
        if (child.waitForFinished(30000) && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0)
            ms = QString::fromLatin1(child.readAllStandardOutput()).trimmed().toDouble(&ok);
        if (!ok || ms < 0) {
            state.SkipWithError("the index window was not painted (see the child's message)");
            return;
        }
        state.SetIterationTime(ms / 1e3);
    }
}

void BM_ClickToPinyinWindowPainted_First(benchmark::State& s) { showing(s, "pinyin", false); }
void BM_ClickToPinyinWindowPainted_Later(benchmark::State& s) { showing(s, "pinyin", true); }
void BM_ClickToRadicalWindowPainted_First(benchmark::State& s) { showing(s, "radical", false); }
void BM_ClickToRadicalWindowPainted_Later(benchmark::State& s) { showing(s, "radical", true); }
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
    if (argc == 4 && std::strcmp(argv[1], "--click-child") == 0) {
        const int status = clickChild(QString::fromLatin1(argv[2]), std::strcmp(argv[3], "later") == 0);
        std::fflush(stdout);
        return status;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    app.reset();   // the windows go before the Qt application
    return 0;
}
