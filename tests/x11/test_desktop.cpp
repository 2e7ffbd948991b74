// The windows on an X server (the xcb platform on Xvfb), alone and under window managers: what
// they ask of the window manager, where their outer frames go, and restoring from maximized.
#include "bs.h"
#include "kangxi.h"
#include "platform/window_frame.h"
#include "platform/x11_window.h"
#include "py.h"
#include "support/windows.h"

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

QMargins frameOf(QWidget* w) { return platform::x11::frameExtents(w).value_or(QMargins()); }

bool waitFor(const std::function<bool()>& done, int ms = 5000) { return QTest::qWaitFor(done, ms); }

// Settled: the window manager has framed the window and placement has had its say.
void waitUntilPlaced(QWidget* w, bool managed) {
    if (managed) {
        ASSERT_TRUE(waitFor([&] { return platform::x11::frameExtents(w).has_value(); }));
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
                                                       w->size().grownBy(frame), true);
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
        const QPoint outer = platform::centredFrameTopLeft(mainOuter, index->size().grownBy(frame), false);
        EXPECT_EQ(clientOnScreen(index).topLeft(), outer + QPoint(frame.left(), frame.top()));
        EXPECT_TRUE(hasAtom(words(index->winId(), "_NET_WM_STATE", XCB_ATOM_ATOM), "_NET_WM_STATE_SKIP_TASKBAR"));
        // Not transient: the main window may come in front of it.
        EXPECT_TRUE(words(index->winId(), "WM_TRANSIENT_FOR", XCB_ATOM_WINDOW).empty());
        EXPECT_EQ(s.app().activeForm(), index);
        index->hide();
        support::settle();
    }
    // Shown again after the main window moved: still off the taskbar, and where it was.
    w->Button3->click();
    waitUntilPlaced(fbs, managed());
    const QRect was = clientOnScreen(fbs);
    fbs->hide();
    w->move(w->pos() + QPoint(40, 30));
    waitUntilPlaced(w, managed());
    w->Button3->click();
    waitUntilPlaced(fbs, managed());
    EXPECT_EQ(clientOnScreen(fbs), was);
    EXPECT_TRUE(hasAtom(words(fbs->winId(), "_NET_WM_STATE", XCB_ATOM_ATOM), "_NET_WM_STATE_SKIP_TASKBAR"));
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
        EXPECT_EQ(clientOnScreen(w), normal);
        EXPECT_EQ(w->Memo1->geometry(), QRect(8, 20, 531, 357));
    }
}

const WindowManager none{"None", nullptr, false}, openbox{"Openbox", "openbox", true}, icewm{"IceWM", "icewm", false};
std::string named(const testing::TestParamInfo<WindowManager>& i) { return i.param.name; }

INSTANTIATE_TEST_SUITE_P(WindowManagers, Desktop, testing::Values(none, openbox, icewm), named);
INSTANTIATE_TEST_SUITE_P(WindowManagers, ManagedDesktop, testing::Values(openbox, icewm), named);

} // namespace
