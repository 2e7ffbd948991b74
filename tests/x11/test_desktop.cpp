// The windows on an X server (the xcb platform on Xvfb), alone and under window managers: what
// they ask of the window manager, where their outer frames go, restoring from maximized, and
// where the activation goes when an index window hides itself.
#include "bs.h"
#include "kangxi.h"
#include "lookup/intro.h"
#include "platform/window_frame.h"
#include "platform/x11_window.h"
#include "py.h"
#include "support/windows.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

using support::StartedApp;

namespace {

xcb_connection_t* connection() {
    auto* x = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x ? x->connection() : nullptr;
}

xcb_atom_t atom(const char* name) {
    xcb_connection_t* c = connection();
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr), &std::free);
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// A property as 32-bit words; empty when absent.
std::vector<std::uint32_t> words(xcb_window_t w, const char* name, xcb_atom_t type) {
    xcb_connection_t* c = connection();
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, atom(name), type, 0, 1024), nullptr), &std::free);
    if (!r || r->format != 32) return {};
    const auto* d = static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
    return {d, d + xcb_get_property_value_length(r.get()) / 4};
}

bool hasAtom(const std::vector<std::uint32_t>& v, const char* name) {
    return std::find(v.begin(), v.end(), atom(name)) != v.end();
}

xcb_window_t root() { return xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root; }

// The client area on the screen, as the X server has it.
QRect clientOnScreen(QWidget* w) {
    xcb_connection_t* c = connection();
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> r(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, xcb_window_t(w->winId()), root(), 0, 0),
                                        nullptr),
        &std::free);
    return r ? QRect(r->dst_x, r->dst_y, w->width(), w->height()) : QRect();
}

// Where windows may go: the current desktop's _NET_WORKAREA, else the whole screen.
QRect workArea() {
    const auto area = words(root(), "_NET_WORKAREA", XCB_ATOM_CARDINAL);
    const auto current = words(root(), "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL);
    const size_t at = 4 * (current.empty() ? 0 : current[0]);
    if (area.size() >= at + 4) return QRect(int(area[at]), int(area[at + 1]), int(area[at + 2]), int(area[at + 3]));
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection())).data;
    return QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels);
}

QMargins frameOf(QWidget* w) { return platform::x11::frameExtents(w).value_or(QMargins()); }

bool waitFor(const std::function<bool()>& done, int ms = 5000) { return QTest::qWaitFor(done, ms); }

// Hidden as far as the X server goes: shown again before then, it would not be mapped anew.
void waitUntilUnmapped(QWidget* w) {
    xcb_connection_t* c = connection();
    ASSERT_TRUE(waitFor([&] {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> r(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, xcb_window_t(w->winId())), nullptr),
            &std::free);
        return r && r->map_state == XCB_MAP_STATE_UNMAPPED;
    }));
}

// Settled: the window manager has framed the window and placement has had its say.
void waitUntilPlaced(QWidget* w, bool managed) {
    if (managed) {
        ASSERT_TRUE(waitFor([&] {
            return platform::x11::frameExtents(w).has_value() && platform::x11::allowedActions(w).has_value();
        }));
    }
    QRect last;
    int still = 0;
    waitFor([&] {
        const QRect now = clientOnScreen(w);
        still = now == last ? still + 1 : 0;
        last = now;
        return still >= 5;
    });
}

struct WindowManager {
    const char* name;
    const char* program;   // none: no window manager
    bool tiesMaximizeToResize;
};
void PrintTo(const WindowManager& m, std::ostream* os) { *os << m.name; }

class Desktop : public testing::TestWithParam<WindowManager> {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server";
        if (!GetParam().program) return;
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(GetParam().program));
        ASSERT_FALSE(program.isEmpty()) << GetParam().program << " is not installed (scripts/deps)";
        xcb_delete_property(connection(), root(), atom("_NET_SUPPORTING_WM_CHECK"));
        xcb_flush(connection());
        wm_.start(program, {});
        ASSERT_TRUE(wm_.waitForStarted());
        ASSERT_TRUE(waitFor([] { return !words(root(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).empty(); }))
            << "the window manager did not come up";
        QTest::qWait(300);
    }
    void TearDown() override {
        if (wm_.state() == QProcess::NotRunning) return;
        wm_.terminate();
        if (!wm_.waitForFinished(3000)) wm_.kill();
        wm_.waitForFinished(3000);
    }
    bool managed() const { return GetParam().program != nullptr; }

    QProcess wm_;
};

TEST_P(Desktop, TheMainWindowIsCentredByItsOuterFrameAndMaximizableWithoutASizingEdge) {
    StartedApp s;
    TForm2* w = s.main();
    waitUntilPlaced(w, managed());
    const QMargins frame = frameOf(w);
    const QPoint outer = platform::centredFrameTopLeft(QGuiApplication::primaryScreen()->virtualGeometry(),
                                                       w->size().grownBy(frame), workArea());
    EXPECT_EQ(clientOnScreen(w), QRect(outer + QPoint(frame.left(), frame.top()), QSize(763, 514)));

    const auto motif = words(w->winId(), "_MOTIF_WM_HINTS", atom("_MOTIF_WM_HINTS"));
    ASSERT_EQ(motif.size(), 5u);
    EXPECT_EQ(bool(motif[1] & 2), GetParam().tiesMaximizeToResize) << "the resize function";
    EXPECT_TRUE(motif[1] & 16) << "the maximize function";
    EXPECT_FALSE(motif[2] & 4) << "a resize handle";
    EXPECT_FALSE(hasAtom(words(w->winId(), "_NET_WM_STATE", XCB_ATOM_ATOM), "_NET_WM_STATE_SKIP_TASKBAR"));
    if (managed()) {
        const auto actions = platform::x11::allowedActions(w);
        ASSERT_TRUE(actions);
        EXPECT_TRUE(actions->maximize);
        EXPECT_EQ(actions->resize, GetParam().tiesMaximizeToResize);
    }
}

TEST_P(Desktop, IndexWindowsStayOffTheTaskbarAndAreCentredOverTheMainFrameAtTheirFirstShowingOnly) {
    StartedApp s;
    TForm2* w = s.main();
    waitUntilPlaced(w, managed());
    for (platform::Form* index : {static_cast<platform::Form*>(fbs), static_cast<platform::Form*>(fpy)}) {
        SCOPED_TRACE(index->windowTitle().toStdString());
        (index == fbs ? w->Button3 : w->Button4)->click();
        waitUntilPlaced(index, managed());
        const QRect mainOuter = clientOnScreen(w).marginsAdded(frameOf(w));
        const QMargins frame = frameOf(index);
        const QPoint outer = platform::centredFrameTopLeft(mainOuter, index->size().grownBy(frame), workArea());
        EXPECT_EQ(clientOnScreen(index).topLeft(), outer + QPoint(frame.left(), frame.top()));
        EXPECT_TRUE(hasAtom(words(index->winId(), "_NET_WM_STATE", XCB_ATOM_ATOM), "_NET_WM_STATE_SKIP_TASKBAR"));
        // Not transient: the main window may come in front of it.
        EXPECT_TRUE(words(index->winId(), "WM_TRANSIENT_FOR", XCB_ATOM_WINDOW).empty());
        EXPECT_EQ(s.app().activeForm(), index);
        index->hide();
        waitUntilUnmapped(index);
    }
    // Shown again after the main window moved: still off the taskbar, and where it was.
    w->Button3->click();
    waitUntilPlaced(fbs, managed());
    const QRect was = clientOnScreen(fbs);
    fbs->hide();
    waitUntilUnmapped(fbs);
    w->move(w->pos() + QPoint(40, 30));
    waitUntilPlaced(w, managed());
    w->Button3->click();
    waitUntilPlaced(fbs, managed());
    EXPECT_EQ(clientOnScreen(fbs), was);
    EXPECT_TRUE(hasAtom(words(fbs->winId(), "_NET_WM_STATE", XCB_ATOM_ATOM), "_NET_WM_STATE_SKIP_TASKBAR"));
}

// The client area once the window is viewable, polled from the X server without handling any of
// Qt's events: whatever the window does on the window manager's later word comes after this.
QRect clientWhenMapped(QWidget* w) {
    xcb_connection_t* c = connection();
    for (int i = 0; i < 5000; ++i) {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> r(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, xcb_window_t(w->winId())), nullptr),
            &std::free);
        if (r && r->map_state == XCB_MAP_STATE_VIEWABLE) return clientOnScreen(w);
        usleep(1000);
    }
    return QRect();
}

// A window is placed with the frame it will have before it is mapped: a window that moves once a
// user can see it takes the first clicks somewhere else (under openbox, the main window placed
// with no frame moved 8 pixels down when the frame became known).
TEST_P(Desktop, AWindowShownForTheFirstTimeDoesNotMoveOnceMapped) {
    support::Files files;
    files.show = false;
    StartedApp s(files);
    TForm2* w = s.main();
    s.app().showMainForm();
    const QRect mapped = clientWhenMapped(w);
    ASSERT_TRUE(mapped.isValid()) << "not mapped";
    waitUntilPlaced(w, managed());
    EXPECT_EQ(clientOnScreen(w), mapped);
    for (platform::Form* index : {static_cast<platform::Form*>(fbs), static_cast<platform::Form*>(fpy)}) {
        SCOPED_TRACE(index->windowTitle().toStdString());
        (index == fbs ? w->Button3 : w->Button4)->click();
        const QRect indexMapped = clientWhenMapped(index);
        ASSERT_TRUE(indexMapped.isValid()) << "not mapped";
        waitUntilPlaced(index, managed());
        EXPECT_EQ(clientOnScreen(index), indexMapped);
        index->hide();
        waitUntilUnmapped(index);
    }
}

bool focused(QWidget* w) { return QGuiApplication::focusWindow() == w->windowHandle(); }

QPushButton* button(QWidget* window, const QString& caption) {
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->text() == caption) return b;
    return nullptr;
}

// The pinyin window is 88 pixels taller than the main window: centred over a main frame near an
// edge of the screen, it would reach past it.
TEST_P(Desktop, AnIndexWindowCentredOverTheMainFrameKeepsItsWholeFrameInsideTheWorkArea) {
    const QRect area = workArea();
    for (const QPoint mainFrameAt : {QPoint(58, 31), QPoint(area.right() - 800, area.bottom() - 560)}) {
        SCOPED_TRACE(testing::Message() << "main frame at " << mainFrameAt.x() << "," << mainFrameAt.y());
        StartedApp s;
        TForm2* w = s.main();
        waitUntilPlaced(w, managed());
        const QRect before = clientOnScreen(w);
        w->move(mainFrameAt);
        // A loaded window manager may carry out the move after the window has looked still for a while.
        waitFor([&] { return clientOnScreen(w) != before; });
        waitUntilPlaced(w, managed());
        const QRect mainOuter = clientOnScreen(w).marginsAdded(frameOf(w));
        w->Button4->click();
        waitUntilPlaced(fpy, managed());
        const QRect outer = clientOnScreen(fpy).marginsAdded(frameOf(fpy));
        EXPECT_TRUE(area.contains(outer)) << "frame " << outer.x() << "," << outer.y() << " " << outer.width()
                                          << "x" << outer.height();
        EXPECT_EQ(outer.topLeft(), platform::centredFrameTopLeft(mainOuter, outer.size(), area));
    }
}

// With both index windows shown, a pick hands the activation to the window that was in front of the
// others: the other index window (the main window shows the first listed character's entry), or the
// main window (which shows the introduction). Under openbox the main window takes the focus first.
struct HandOver {
    const char* name;
    bool pickInPinyin;
    bool mainInFront;
};

TEST_P(Desktop, APickHandsTheActivationToTheWindowInFront) {
    for (const HandOver c : {HandOver{"PinyinToRadical", true, false}, HandOver{"RadicalToPinyin", false, false},
                             HandOver{"PinyinToMain", true, true}}) {
        SCOPED_TRACE(c.name);
        StartedApp s;
        TForm2* w = s.main();
        waitUntilPlaced(w, managed());
        platform::Form* picked = c.pickInPinyin ? static_cast<platform::Form*>(fpy) : fbs;
        platform::Form* other = c.pickInPinyin ? static_cast<platform::Form*>(fbs) : fpy;
        (c.pickInPinyin ? w->Button3 : w->Button4)->click();
        waitUntilPlaced(other, managed());
        ASSERT_TRUE(waitFor([&] { return focused(other); }));
        if (c.mainInFront) {
            QTest::mouseClick(w->Memo1->viewport(), Qt::LeftButton);
            ASSERT_TRUE(waitFor([&] { return focused(w); }));
        }
        (c.pickInPinyin ? w->Button4 : w->Button3)->click();
        waitUntilPlaced(picked, managed());
        ASSERT_TRUE(waitFor([&] { return focused(picked); }));

        QTest::mouseClick(button(picked, c.pickInPinyin ? "ren" : "人"), Qt::LeftButton);
        QWidget* front = c.mainInFront ? static_cast<QWidget*>(w) : other;
        EXPECT_TRUE(waitFor([&] { return focused(front); }));
        QTest::qWait(200);   // a window manager's late word on the focus
        EXPECT_TRUE(focused(front));
        EXPECT_EQ(s.app().activeForm(), front);
        EXPECT_FALSE(picked->isVisible());
        EXPECT_EQ(w->GroupBox1->title(), " 汉字：人 ");
        const QString memo = w->Memo1->toPlainText();
        if (c.mainInFront) EXPECT_EQ(memo, support::shown(lookup::builtInIntroduction()));
        else EXPECT_TRUE(memo.startsWith("【汉字】: 人\n")) << memo.left(40).toStdString();
    }
}

// Without a window manager nothing maximizes.
class ManagedDesktop : public Desktop {};

TEST_P(ManagedDesktop, RestoringFromMaximizedBringsBackThePlaceAndSize) {
    StartedApp s;
    TForm2* w = s.main();
    waitUntilPlaced(w, managed());
    w->move(300, 250);
    waitUntilPlaced(w, managed());
    const QRect normal = clientOnScreen(w);
    ASSERT_EQ(normal.size(), QSize(763, 514));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        w->showMaximized();
        ASSERT_TRUE(waitFor([&] { return w->width() > 763 && w->height() > 514; }));
        waitUntilPlaced(w, managed());
        EXPECT_EQ(w->Memo1->width(), 531 + w->width() - 763);
        w->showNormal();
        ASSERT_TRUE(waitFor([&] { return w->size() == QSize(763, 514); }));
        waitUntilPlaced(w, managed());
        // A loaded fluxbox restores the size first and the place a while later.
        waitFor([&] { return clientOnScreen(w) == normal; });
        EXPECT_EQ(clientOnScreen(w), normal);
        EXPECT_EQ(w->Memo1->geometry(), QRect(8, 20, 531, 357));
    }
}

const WindowManager none{"None", nullptr, false}, openbox{"Openbox", "openbox", true}, icewm{"IceWM", "icewm", false},
    fluxbox{"Fluxbox", "fluxbox", false};
std::string named(const testing::TestParamInfo<WindowManager>& i) { return i.param.name; }

INSTANTIATE_TEST_SUITE_P(WindowManagers, Desktop, testing::Values(none, openbox, icewm, fluxbox), named);
INSTANTIATE_TEST_SUITE_P(WindowManagers, ManagedDesktop, testing::Values(openbox, icewm, fluxbox), named);

} // namespace
