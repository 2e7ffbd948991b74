// First clicks on a freshly started program, made from outside as a user makes them: starts the
// program on the X server of $DISPLAY (under whatever window manager runs there), waits a while
// after its main window is mapped, cycles the focus with Tab, reads where the X server has the main
// window, then clicks the page labels (dzd, kx) and the two footer links at their places in the
// window's layout, with real pointer events (XTEST). The browser is a fake xdg-open that writes the
// address it gets into a file; a click that writes nothing went nowhere.
//
//   click-driver [--delay MS] [--tabs N] [--hold MS] [--wait-wm] [--a11y] [--verbose] PROGRAM
//
// The program starts in the current folder. Prints one line: "ok" or "lost" with the clicks that
// opened nothing, the X focus when the Tabs were pressed, the time from exec to the main window
// mapped, and the moves of its client area after that (ms from the map, as the X server had it).
// --verbose prints the whole timeline. Exit status: 0 all clicks arrived, 1 a click was lost, 2 the run failed.
#include "lookup/main_layout.h"

#include <QPoint>
#include <QRect>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <signal.h>
#include <sys/stat.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace {

double nowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void sleepMs(double ms) {
    timespec t{time_t(ms / 1000), long(std::fmod(ms, 1000.0) * 1e6)};
    nanosleep(&t, nullptr);
}

struct FreeReply {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

xcb_connection_t* c = nullptr;
xcb_window_t root = XCB_WINDOW_NONE;

xcb_atom_t atom(const char* name) {
    Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::vector<std::uint32_t> words(xcb_window_t w, xcb_atom_t property, xcb_atom_t type) {
    Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, 64), nullptr));
    if (!r || r->format != 32 || r->type != type) return {};
    const auto* d = static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
    return {d, d + xcb_get_property_value_length(r.get()) / 4};
}

bool viewable(xcb_window_t w) {
    Reply<xcb_get_window_attributes_reply_t> r(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
    return r && r->map_state == XCB_MAP_STATE_VIEWABLE;
}

// The mapped window of the process with the main window's design size, searched a few levels down
// (a window manager puts each client into a frame of its own).
xcb_window_t findMain(xcb_window_t under, pid_t pid, int depth) {
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, under), nullptr));
    if (!tree) return XCB_WINDOW_NONE;
    static const xcb_atom_t netWmPid = atom("_NET_WM_PID");
    const xcb_window_t* kids = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const auto p = words(kids[i], netWmPid, XCB_ATOM_CARDINAL);
        if (!p.empty() && pid_t(p[0]) == pid && viewable(kids[i])) {
            Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, xcb_get_geometry(c, kids[i]), nullptr));
            if (g && QSize(g->width, g->height) == lookup::mainDesignSize) return kids[i];
        }
        if (depth > 0)
            if (xcb_window_t w = findMain(kids[i], pid, depth - 1)) return w;
    }
    return XCB_WINDOW_NONE;
}

QPoint clientOnScreen(xcb_window_t w) {
    Reply<xcb_translate_coordinates_reply_t> r(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, root, 0, 0), nullptr));
    return r ? QPoint(r->dst_x, r->dst_y) : QPoint(-100000, -100000);
}

xcb_window_t inputFocus() {
    Reply<xcb_get_input_focus_reply_t> r(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return r ? r->focus : xcb_window_t(XCB_WINDOW_NONE);
}

xcb_keycode_t keycodeOf(xcb_keysym_t sym) {
    const xcb_setup_t* s = xcb_get_setup(c);
    Reply<xcb_get_keyboard_mapping_reply_t> r(xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, s->min_keycode, std::uint8_t(s->max_keycode - s->min_keycode + 1)), nullptr));
    if (!r) return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r.get());
    const int per = r->keysyms_per_keycode;
    for (int k = 0; k <= s->max_keycode - s->min_keycode; ++k)
        for (int j = 0; j < per; ++j)
            if (syms[k * per + j] == sym) return xcb_keycode_t(s->min_keycode + k);
    return 0;
}

void fake(std::uint8_t type, std::uint8_t detail, QPoint at = {}) {
    xcb_test_fake_input(c, type, detail, XCB_CURRENT_TIME, type == XCB_MOTION_NOTIFY ? root : xcb_window_t(XCB_WINDOW_NONE),
                        std::int16_t(at.x()), std::int16_t(at.y()), 0);
    xcb_flush(c);
}

struct Event {
    double ms;
    std::string what;
};

std::string str(QPoint p) { return std::to_string(p.x()) + "," + std::to_string(p.y()); }

std::vector<std::string> readLines(const std::string& path) {
    std::vector<std::string> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

int usage() {
    std::fprintf(stderr, "usage: click-driver [--delay MS] [--tabs N] [--hold MS] [--wait-wm] [--a11y] [--verbose] PROGRAM\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    double delay = 1000;   // from the map to the first Tab
    int tabs = 3;
    double hold = 40;      // between press and release
    bool waitWm = false, verbose = false, a11y = false;
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        const std::string a = argv[i];
        if (a == "--delay" && i + 1 < argc) delay = std::atof(argv[++i]);
        else if (a == "--tabs" && i + 1 < argc) tabs = std::atoi(argv[++i]);
        else if (a == "--hold" && i + 1 < argc) hold = std::atof(argv[++i]);
        else if (a == "--wait-wm") waitWm = true;
        else if (a == "--verbose") verbose = true;
        else if (a == "--a11y") a11y = true;
        else return usage();
    }
    if (i + 1 != argc) return usage();
    const char* program = argv[i];

    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "click-driver: no X server\n");
        return 2;
    }
    root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    Reply<xcb_test_get_version_reply_t> xtest(xcb_test_get_version_reply(c, xcb_test_get_version(c, 2, 2), nullptr));
    if (!xtest) {
        std::fprintf(stderr, "click-driver: the X server has no XTEST\n");
        return 2;
    }
    const xcb_atom_t frameExtents = atom("_NET_FRAME_EXTENTS");
    if (waitWm) {
        const xcb_atom_t check = atom("_NET_SUPPORTING_WM_CHECK");
        const double until = nowMs() + 10000;
        while (words(root, check, XCB_ATOM_WINDOW).empty()) {
            if (nowMs() > until) {
                std::fprintf(stderr, "click-driver: no window manager came up\n");
                return 2;
            }
            sleepMs(20);
        }
        sleepMs(300);
    }

    // A fresh home, and a browser that only writes down the address.
    char dirTemplate[] = "/tmp/click-driver.XXXXXX";
    const std::string dir = mkdtemp(dirTemplate);
    const std::string opened = dir + "/opened";
    {
        std::ofstream browser(dir + "/xdg-open");
        browser << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened << "'\n";
    }
    chmod((dir + "/xdg-open").c_str(), 0755);
    mkdir((dir + "/home").c_str(), 0700);
    mkdir((dir + "/run").c_str(), 0700);

    const double start = nowMs();
    const pid_t child = fork();
    if (child == 0) {
        const std::string display = std::string("DISPLAY=") + (std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
        const std::string path = "PATH=" + dir + ":/usr/bin:/bin";
        const std::string home = "HOME=" + dir + "/home", run = "XDG_RUNTIME_DIR=" + dir + "/run";
        std::vector<std::string> env = {display, path, home, run, "LANG=C.UTF-8", "QT_QPA_PLATFORM=xcb",
                                        "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent", "NO_AT_BRIDGE=1"};
        // With the accessibility bridge on (as under a driver over AT-SPI): the caller's session bus.
        const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (a11y && bus) env[6] = std::string("DBUS_SESSION_BUS_ADDRESS=") + bus, env.push_back("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1");
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        execle(program, program, static_cast<char*>(nullptr), envp.data());
        std::perror("click-driver: exec");
        _exit(127);
    }

    std::vector<Event> log;
    auto note = [&](double ms, std::string what) { log.push_back({ms, std::move(what)}); };
    xcb_window_t main = XCB_WINDOW_NONE;
    double mappedAt = 0;
    QPoint last(-1, -1);
    xcb_window_t lastFocus = 0;
    bool extentsSeen = false;
    std::vector<std::uint32_t> lastExtents;
    // Notes where the client area is, the frame extents and the focus, as they change.
    auto watch = [&] {
        const double t = nowMs() - mappedAt;
        const QPoint p = clientOnScreen(main);
        if (p != last) note(t, "client at " + str(p)), last = p;
        const auto e = words(main, frameExtents, XCB_ATOM_CARDINAL);
        if (e != lastExtents) {
            std::string s = "frame extents";
            for (auto v : e) s += " " + std::to_string(v);
            note(t, s);
            lastExtents = e;
            extentsSeen = true;
        }
        const xcb_window_t f = inputFocus();
        if (f != lastFocus) {
            note(t, f == main ? "focus: main window" : "focus: other window " + std::to_string(f));
            lastFocus = f;
        }
    };
    auto waitWatching = [&](double ms) {
        const double until = nowMs() + ms;
        do {
            watch();
            sleepMs(2);
        } while (nowMs() < until);
    };
    auto finish = [&](int status) {
        kill(child, SIGTERM);
        int st;
        waitpid(child, &st, 0);
        std::system(("rm -rf '" + dir + "'").c_str());
        xcb_disconnect(c);
        return status;
    };

    while (!main) {
        if (nowMs() - start > 20000) {
            std::fprintf(stderr, "click-driver: no main window within 20 s\n");
            return finish(2);
        }
        int st;
        if (waitpid(child, &st, WNOHANG) == child) {
            std::fprintf(stderr, "click-driver: the program ended before its window showed\n");
            return finish(2);
        }
        main = findMain(root, child, 3);
        if (!main) sleepMs(2);
    }
    mappedAt = nowMs();
    note(0, "mapped " + std::to_string(int(mappedAt - start)) + " ms after exec");
    waitWatching(delay);

    const bool focusedAtTabs = inputFocus() == main;
    const xcb_keycode_t tab = keycodeOf(0xff09);
    for (int k = 0; k < tabs && tab; ++k) {
        note(nowMs() - mappedAt, "Tab");
        fake(XCB_KEY_PRESS, tab);
        fake(XCB_KEY_RELEASE, tab);
        waitWatching(60);
    }

    // Where the controls are now, by the window's layout; the clicks go there.
    const QPoint client = clientOnScreen(main);
    const lookup::MainLayout layout = lookup::mainLayout(lookup::mainDesignSize, QSize(), QSize(20, 15), QSize(20, 15));
    const QPoint group = layout.GroupBox1.topLeft(), panel = layout.Panel1.topLeft();
    struct Target {
        const char* name;
        QPoint at;          // in the client area
        const char* match;  // in the address it opens
    };
    // A few pixels inside each control's top-left corner, where a driver that clicks at the
    // position it is told goes: a window that moves by more after it was read takes the click elsewhere.
    const QPoint in(4, 4);
    const Target targets[] = {{"dzd", group + layout.dzd.topLeft() + in, "f=dzd&"},
                              {"kx", group + layout.kx.topLeft() + in, "f=kx&"},
                              {"Label3", panel + layout.Label3.topLeft() + in, nullptr},
                              {"Label2", panel + layout.Label2.topLeft() + in, nullptr}};
    note(nowMs() - mappedAt, "clicks aimed with the client at " + str(client));
    const xcb_button_t left = 1;
    for (const Target& t : targets) {
        fake(XCB_MOTION_NOTIFY, 0, client + t.at);
        waitWatching(15);
        fake(XCB_BUTTON_PRESS, left);
        const QPoint atPress = clientOnScreen(main);
        waitWatching(hold);
        fake(XCB_BUTTON_RELEASE, left);
        const QPoint atRelease = clientOnScreen(main);
        note(nowMs() - mappedAt, std::string("click ") + t.name + " (client at press " + str(atPress) + ", at release " +
                                     str(atRelease) + ")");
        waitWatching(250);
    }
    // The fake browser is started for each click; give the last ones time to write.
    std::vector<std::string> addresses;
    const double until = nowMs() + 3000;
    while (nowMs() < until) {
        addresses = readLines(opened);
        if (addresses.size() >= 4) break;
        waitWatching(20);
    }
    waitWatching(100);
    addresses = readLines(opened);

    std::string lost;
    int homes = 0;
    for (const std::string& a : addresses)
        if (a.find("f=") == std::string::npos) ++homes;
    for (const Target& t : targets)
        if (t.match && std::none_of(addresses.begin(), addresses.end(),
                                    [&](const std::string& a) { return a.find(t.match) != std::string::npos; }))
            lost += std::string(" ") + t.name;
    if (homes < 2) lost += " footer(" + std::to_string(2 - homes) + ")";

    std::string moves;
    int moveCount = 0;
    for (const Event& e : log)
        if (e.what.rfind("client at", 0) == 0 && &e != &log[1]) {
            ++moveCount;
            moves += " " + std::to_string(int(e.ms)) + "ms:" + e.what.substr(10);
        }
    std::printf("%s%s focus-at-tabs=%s extents=%s mapped=%dms-after-exec mapped-at=%s moves-after-map=%d%s\n",
                lost.empty() ? "ok" : "lost", lost.c_str(), focusedAtTabs ? "main" : "other", extentsSeen ? "yes" : "no",
                int(mappedAt - start), log[1].what.substr(10).c_str(), moveCount, moves.c_str());
    if (verbose) {
        for (const Event& e : log) std::printf("  %8.1f  %s\n", e.ms, e.what.c_str());
        for (const std::string& a : addresses) std::printf("  opened %s\n", a.c_str());
    }
    return finish(lost.empty() ? 0 : 1);
}
