// Start-up time of X programs side by side: from exec to their first top-level window mapped and to
// its first paint, as the X server sees them. Runs them in turn (one round each, the order rotating,
// after warm-up rounds that are not counted), and prints the medians, their ratio to the floor's
// (the last program), the peak RSS and the CPU time of each.
//
//   startup-driver [--rounds N] [--warmup N] [--cpus LIST] PROGRAM [PROGRAM...] FLOOR
//
// More than one PROGRAM compares builds or other programs in the same run. A PROGRAM without a slash
// is looked up in /usr/bin:/bin. Needs an X server ($DISPLAY) with the DAMAGE extension and no window
// manager (a top-level window is a child of the root).
//
// The same for every program, whatever it is built with:
// - mapped: the first MapNotify of a top-level window that is not override-redirect;
// - first paint: the first damage (DAMAGE extension, tracked on the root window) inside that window
//   after it was mapped: the server paints no background that counts, so this is the program's
//   own first drawing of its window. The driver kills the program 300 ms later.
// A program that writes a line with "startup-marker" once it has painted (ours and the floor do
// when TELVARIN_STARTUP_MARKER=1) has that moment printed too, as a check on the X server's view.
// Every program gets one fixed environment, so that nothing the caller's session holds changes the
// figures: a fresh HOME and XDG_RUNTIME_DIR, LANG=C.UTF-8, a session bus address where no bus
// listens (the accessibility and settings lookups of Qt and GTK fail at once instead of looking
// for a bus or starting one), NO_AT_BRIDGE=1 (GTK), and nothing else of the caller's but DISPLAY.
// The driver and so every program run on the CPUs of --cpus (default: the last four it may use);
// run the X server on the same ones. The load average before and after is printed: figures taken
// on a loaded machine are slower, the floor's the most in proportion.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xcb/damage.h>
#include <xcb/xcb.h>

namespace {

constexpr int timeoutMs = 10000;
constexpr int settleMs = 300;

double nowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct Run {
    double mappedMs = 0;  // exec to the window mapped
    double paintMs = 0;   // exec to its first paint
    double markerMs = 0;  // exec to the program's own line after its first paint (0: none)
    double cpuMs = 0;     // user + system time of the child until it was killed
    long rssKb = 0;       // peak resident set
};

// The driver's view of the X server: top-level maps, and damage anywhere on the screen.
class Screen {
public:
    bool open(std::string& why) {
        c_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c_)) return why = "cannot connect to the X server", false;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c_, &xcb_damage_id);
        if (!ext || !ext->present) return why = "the X server has no DAMAGE extension", false;
        damageEvent_ = ext->first_event + XCB_DAMAGE_NOTIFY;
        free(xcb_damage_query_version_reply(c_, xcb_damage_query_version(c_, 1, 1), nullptr));
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_damage_create(c_, xcb_generate_id(c_), root_, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        sync();
        return true;
    }
    ~Screen() {
        if (c_) xcb_disconnect(c_);
    }
    int fd() const { return xcb_get_file_descriptor(c_); }
    bool broken() const { return xcb_connection_has_error(c_) != 0; }

    // Forgets what came before: the next window mapped is the next program's.
    void reset() {
        sync();
        while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) free(e);
        window_ = 0;
        mappedAt_ = paintedAt_ = 0;
    }
    // Reads what the server has sent, stamping the first map and the first paint after it.
    void read() {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
            handle(e, nowMs());
            free(e);
        }
    }
    double mappedAt() const { return mappedAt_; }
    double paintedAt() const { return paintedAt_; }
    // Waits (up to a second) until the window mapped last is gone, so that the screen it uncovers
    // is not taken for the next program's paint.
    void awaitGone() {
        const double until = nowMs() + 1000;
        while (window_ && nowMs() < until) {
            pollfd p{fd(), POLLIN, 0};
            poll(&p, 1, 50);
            while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
                const int type = e->response_type & 0x7f;
                if (type == XCB_DESTROY_NOTIFY && reinterpret_cast<xcb_destroy_notify_event_t*>(e)->window == window_)
                    window_ = 0;
                free(e);
            }
        }
    }

private:
    void sync() { free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

    void handle(xcb_generic_event_t* e, double at) {
        const int type = e->response_type & 0x7f;
        if (type == XCB_MAP_NOTIFY && !window_) {
            const auto* m = reinterpret_cast<xcb_map_notify_event_t*>(e);
            if (m->event != root_ || m->override_redirect) return;
            xcb_get_window_attributes_reply_t* a =
                xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, m->window), nullptr);
            xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, m->window), nullptr);
            if (a && g && a->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT) {
                window_ = m->window;
                mappedAt_ = at;
                x_ = g->x, y_ = g->y, w_ = g->width, h_ = g->height;
            }
            free(a);
            free(g);
        } else if (type == XCB_CONFIGURE_NOTIFY && window_) {
            const auto* c = reinterpret_cast<xcb_configure_notify_event_t*>(e);
            if (c->window == window_) x_ = c->x, y_ = c->y, w_ = c->width, h_ = c->height;
        } else if (type == damageEvent_ && window_ && !paintedAt_) {
            const auto* d = reinterpret_cast<xcb_damage_notify_event_t*>(e);
            const xcb_rectangle_t& r = d->area;
            if (r.x < x_ + w_ && x_ < r.x + r.width && r.y < y_ + h_ && y_ < r.y + r.height) paintedAt_ = at;
        }
    }

    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0;
    int damageEvent_ = -1;
    xcb_window_t window_ = 0;
    double mappedAt_ = 0, paintedAt_ = 0;
    int x_ = 0, y_ = 0, w_ = 0, h_ = 0;
};

// Runs the program once; false when it ends or times out before its first paint.
bool runOnce(Screen& screen, const char* path, char* const* env, Run& run, std::string& why) {
    screen.reset();
    run = Run{};
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return why = std::strerror(errno), false;
    const double start = nowMs();
    const pid_t pid = fork();
    if (pid < 0) return why = std::strerror(errno), false;
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        char* const args[] = {const_cast<char*>(path), nullptr};
        execve(path, args, env);
        std::perror(path);
        _exit(127);
    }
    close(fds[1]);
    std::string out;
    bool painted = false, open = true;
    double until = start + timeoutMs;
    while (nowMs() < until && !screen.broken()) {
        pollfd p[2] = {{screen.fd(), POLLIN, 0}, {open ? fds[0] : -1, POLLIN, 0}};
        screen.read();
        if (!painted && screen.paintedAt()) {
            painted = true;
            until = nowMs() + settleMs;  // the peak RSS counts what the program does right after too
            continue;
        }
        poll(p, 2, std::clamp(int(until - nowMs()), 1, open ? timeoutMs : 50));
        if (open && (p[1].revents & (POLLIN | POLLHUP))) {
            char buf[4096];
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n > 0 && out.size() < 65536) out.append(buf, size_t(n));
            if (!run.markerMs && out.find("startup-marker") != std::string::npos) run.markerMs = nowMs() - start;
            if (n <= 0) open = false;
        }
        siginfo_t ended{};
        if (!open && !painted && waitid(P_PID, id_t(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == pid) {
            why = "ended before its first paint";
            break;
        }
    }
    if (!painted && why.empty()) why = "no first paint within " + std::to_string(timeoutMs / 1000) + " s";
    kill(pid, SIGKILL);
    close(fds[0]);
    int status = 0;
    rusage ru{};
    while (wait4(pid, &status, 0, &ru) < 0 && errno == EINTR) {}
    screen.awaitGone();
    run.mappedMs = screen.mappedAt() - start;
    run.paintMs = screen.paintedAt() - start;
    run.cpuMs = (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
    run.rssKb = ru.ru_maxrss;
    if (!painted && !out.empty()) why += "; its output:\n" + out;
    return painted;
}

template <class T>
T median(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Series {
    std::vector<double> mappedMs, paintMs, markerMs, cpuMs;
    std::vector<long> rssKb;
    void add(const Run& r) {
        mappedMs.push_back(r.mappedMs);
        if (r.markerMs) markerMs.push_back(r.markerMs);
        paintMs.push_back(r.paintMs);
        cpuMs.push_back(r.cpuMs);
        rssKb.push_back(r.rssKb);
    }
};

void print(const char* name, const char* path, const Series& s) {
    std::printf("%-8s %s\n"
                "         first paint median %7.1f ms  (min %6.1f, max %6.1f)  mapped median %7.1f ms\n"
                "         CPU %6.1f ms  peak RSS %5.1f MB (max %5.1f)\n",
                name, path, median(s.paintMs), *std::min_element(s.paintMs.begin(), s.paintMs.end()),
                *std::max_element(s.paintMs.begin(), s.paintMs.end()), median(s.mappedMs), median(s.cpuMs),
                median(s.rssKb) / 1024.0, *std::max_element(s.rssKb.begin(), s.rssKb.end()) / 1024.0);
    if (s.markerMs.size() == s.paintMs.size())
        std::printf("         its own first-paint line (TELVARIN_STARTUP_MARKER) median %7.1f ms\n", median(s.markerMs));
}

int usage() {
    std::fprintf(stderr, "usage: startup-driver [--rounds N] [--warmup N] [--cpus LIST] PROGRAM [PROGRAM...] FLOOR\n");
    return 2;
}

// "0-3,6" into a CPU set; false when it names none or is malformed.
bool parseCpus(const std::string& list, cpu_set_t& set) {
    CPU_ZERO(&set);
    const char* at = list.c_str();
    while (*at) {
        char* end = nullptr;
        const long a = std::strtol(at, &end, 10);
        if (end == at) return false;
        long b = a;
        if (*end == '-') {
            at = end + 1;
            b = std::strtol(at, &end, 10);
            if (end == at) return false;
        }
        if (a < 0 || b < a || b >= CPU_SETSIZE) return false;
        for (long c = a; c <= b; ++c) CPU_SET(int(c), &set);
        if (*end == ',') ++end;
        else if (*end) return false;
        at = end;
    }
    return CPU_COUNT(&set) > 0;
}

std::string cpuList(const cpu_set_t& set) {
    std::string s;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set)) {
            if (!s.empty()) s += ',';
            s += std::to_string(c);
        }
    return s;
}

std::string loadAverage() {
    char buf[128] = {};
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (!std::fgets(buf, sizeof buf, f)) buf[0] = 0;
        std::fclose(f);
    }
    std::string s = buf;
    const size_t third = s.find(' ', s.find(' ', s.find(' ') + 1) + 1);
    return s.substr(0, third);
}

// The fixed environment every program gets (see the top of the file); its folders under dir.
std::vector<std::string> environment(const std::string& dir) {
    const std::string home = dir + "/home", runtime = dir + "/runtime";
    mkdir(home.c_str(), 0700);
    mkdir(runtime.c_str(), 0700);
    return {"PATH=/usr/bin:/bin",
            "HOME=" + home,
            "XDG_RUNTIME_DIR=" + runtime,
            "LANG=C.UTF-8",
            std::string("DISPLAY=") + std::getenv("DISPLAY"),
            "DBUS_SESSION_BUS_ADDRESS=unix:path=" + runtime + "/no-bus",
            "NO_AT_BRIDGE=1",
            "QT_QPA_PLATFORM=xcb",
            "GDK_BACKEND=x11",
            "TELVARIN_STARTUP_MARKER=1"};
}

} // namespace

int main(int argc, char** argv) {
    int rounds = 15, warmup = 2;
    std::string cpus;
    std::vector<std::string> programs;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--rounds" || a == "--warmup") && i + 1 < argc) (a == "--warmup" ? warmup : rounds) = std::atoi(argv[++i]);
        else if (a == "--cpus" && i + 1 < argc) cpus = argv[++i];
        else if (a.rfind("--", 0) == 0) return usage();
        else programs.push_back(a.find('/') == std::string::npos && access(("/usr/bin/" + a).c_str(), X_OK) == 0 ? "/usr/bin/" + a : a);
    }
    if (programs.size() < 2 || rounds < 1 || warmup < 0) return usage();
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "startup-driver: DISPLAY is not set\n");
        return 2;
    }
    cpu_set_t set;
    if (!cpus.empty() && !parseCpus(cpus, set)) return usage();
    if (cpus.empty()) {
        cpu_set_t allowed;
        sched_getaffinity(0, sizeof allowed, &allowed);
        CPU_ZERO(&set);
        for (int c = CPU_SETSIZE - 1, n = 0; c >= 0 && n < 4; --c)
            if (CPU_ISSET(c, &allowed)) CPU_SET(c, &set), ++n;
    }
    if (sched_setaffinity(0, sizeof set, &set) != 0) {
        std::fprintf(stderr, "startup-driver: cannot run on CPUs %s: %s\n", cpuList(set).c_str(), std::strerror(errno));
        return 2;
    }
    char dirTemplate[] = "/tmp/startup-driver.XXXXXX";
    if (!mkdtemp(dirTemplate)) return std::perror("startup-driver"), 2;
    const std::string dir = dirTemplate;
    const std::vector<std::string> envStrings = environment(dir);
    std::vector<char*> env;
    for (const std::string& s : envStrings) env.push_back(const_cast<char*>(s.c_str()));
    env.push_back(nullptr);
    signal(SIGPIPE, SIG_IGN);

    Screen screen;
    std::string why;
    if (!screen.open(why)) {
        std::fprintf(stderr, "startup-driver: %s\n", why.c_str());
        return 2;
    }
    const std::string loadBefore = loadAverage();
    const size_t n = programs.size();
    std::vector<Series> series(n);
    int retried = 0, status = 0;
    for (int i = 0; i < warmup + rounds && status == 0; ++i) {
        std::vector<Run> runs(n);
        for (size_t k = 0; k < n && status == 0; ++k) {
            // Rotate the order, so that none always follows the same one.
            const size_t p = (k + size_t(i)) % n;
            why.clear();
            bool ok = runOnce(screen, programs[p].c_str(), env.data(), runs[p], why);
            // A program that ends at once (the X server refused a connection under load) gets
            // two more tries; one that waits without painting (an error box) does not.
            for (int retry = 0; !ok && retry < 2 && why.rfind("ended", 0) == 0; ++retry) {
                ++retried;
                why.clear();
                ok = runOnce(screen, programs[p].c_str(), env.data(), runs[p], why);
            }
            if (!ok) {
                std::fprintf(stderr, "startup-driver: %s: %s\n", programs[p].c_str(), why.c_str());
                status = 1;
            }
        }
        if (status || i < warmup) continue;
        std::printf("round %2d ", i - warmup + 1);
        for (size_t p = 0; p < n; ++p) {
            series[p].add(runs[p]);
            std::printf(" %6.1f", runs[p].paintMs);
        }
        std::printf(" ms\n");
    }
    std::system(("rm -rf '" + dir + "'").c_str());
    if (status) return status;
    std::printf("exec -> first paint of the first top-level window (X damage) and -> that window mapped,\n"
                "%d rounds (after %d warm-up rounds%s), CPUs %s, load average %s before, %s after;\n"
                "CPU time and peak RSS until %d ms after the first paint:\n",
                rounds, warmup, retried ? (", " + std::to_string(retried) + " runs started again").c_str() : "",
                cpuList(set).c_str(), loadBefore.c_str(), loadAverage().c_str(), settleMs);
    const double floorMs = median(series.back().paintMs);
    for (size_t p = 0; p < n; ++p) {
        print(p + 1 == n ? "floor" : "program", programs[p].c_str(), series[p]);
        if (p + 1 < n) std::printf("%-8s %.2fx the floor (first paint medians)\n", "ratio", median(series[p].paintMs) / floorMs);
    }
    return 0;
}
