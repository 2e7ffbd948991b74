// Start-up time of a Qt program, from exec to its first painted window, side by side with a floor
// program. Runs them in turn (one round each, the order rotating, after warm-up rounds that are not
// counted), and prints the medians, their ratio to the floor's, the peak RSS and the CPU time of each.
//
//   startup-driver [--rounds N] [--warmup N] PROGRAM [PROGRAM...] FLOOR
//
// More than one PROGRAM compares builds in the same run (copy an older build beside the newer one).
// Every program gets TELVARIN_STARTUP_MARKER=1 and must write a line with "startup-marker" to stderr
// when its window has been painted; the driver kills it 300 ms later. Needs an X server ($DISPLAY).
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int timeoutMs = 10000;
constexpr int settleMs = 300;

double nowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct Run {
    double ms = 0;       // exec to the marker
    double cpuMs = 0;    // user + system time of the child until it was killed
    long rssKb = 0;      // peak resident set
};

// Runs the program once; an empty result when it ends or times out before the marker.
bool runOnce(const char* path, Run& run, std::string& why) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return why = std::strerror(errno), false;
    const double start = nowMs();
    const pid_t pid = fork();
    if (pid < 0) return why = std::strerror(errno), false;
    if (pid == 0) {
        dup2(fds[1], STDERR_FILENO);
        execl(path, path, static_cast<char*>(nullptr));
        std::perror(path);
        _exit(127);
    }
    close(fds[1]);
    std::string out;
    bool marked = false;
    while (!marked) {
        const int left = timeoutMs - int(nowMs() - start);
        pollfd p{fds[0], POLLIN, 0};
        if (left <= 0 || poll(&p, 1, left) <= 0) {
            why = "no marker within " + std::to_string(timeoutMs / 1000) + " s";
            break;
        }
        char buf[4096];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) {
            why = "ended before the marker";
            break;
        }
        out.append(buf, size_t(n));
        if (out.find("startup-marker") != std::string::npos) {
            run.ms = nowMs() - start;
            marked = true;
        }
    }
    // The peak RSS counts what the program does right after its first paint too.
    if (marked) usleep(settleMs * 1000);
    kill(pid, SIGKILL);
    close(fds[0]);
    int status = 0;
    rusage ru{};
    while (wait4(pid, &status, 0, &ru) < 0 && errno == EINTR) {}
    run.cpuMs = (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
    run.rssKb = ru.ru_maxrss;
    if (!marked && !out.empty()) why += "; its stderr:\n" + out;
    return marked;
}

template <class T>
T median(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Series {
    std::vector<double> ms, cpuMs;
    std::vector<long> rssKb;
    void add(const Run& r) {
        ms.push_back(r.ms);
        cpuMs.push_back(r.cpuMs);
        rssKb.push_back(r.rssKb);
    }
};

void print(const char* name, const char* path, const Series& s) {
    std::printf("%-10s %s\n           start-up median %7.1f ms  (min %6.1f, max %6.1f)  CPU %6.1f ms  peak RSS %5.1f MB (max %5.1f)\n",
                name, path, median(s.ms), *std::min_element(s.ms.begin(), s.ms.end()),
                *std::max_element(s.ms.begin(), s.ms.end()), median(s.cpuMs), median(s.rssKb) / 1024.0,
                *std::max_element(s.rssKb.begin(), s.rssKb.end()) / 1024.0);
}

int usage() {
    std::fprintf(stderr, "usage: startup-driver [--rounds N] [--warmup N] PROGRAM [PROGRAM...] FLOOR\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    int rounds = 15, warmup = 2;
    std::vector<const char*> programs;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--rounds" || a == "--pairs" || a == "--warmup") && i + 1 < argc) (a == "--warmup" ? warmup : rounds) = std::atoi(argv[++i]);
        else if (a.rfind("--", 0) == 0) return usage();
        else programs.push_back(argv[i]);
    }
    if (programs.size() < 2 || rounds < 1 || warmup < 0) return usage();
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "startup-driver: DISPLAY is not set\n");
        return 2;
    }
    setenv("TELVARIN_STARTUP_MARKER", "1", 1);
    signal(SIGPIPE, SIG_IGN);

    const size_t n = programs.size();
    std::vector<Series> series(n);
    int retried = 0;
    for (int i = 0; i < warmup + rounds; ++i) {
        std::vector<Run> runs(n);
        for (size_t k = 0; k < n; ++k) {
            // Rotate the order, so that none always follows the same one.
            const size_t p = (k + size_t(i)) % n;
            std::string why;
            bool ok = runOnce(programs[p], runs[p], why);
            // A program that ends at once (the X server refused a connection under load) gets
            // two more tries; one that waits without a marker (an error box) does not.
            for (int retry = 0; !ok && retry < 2 && why.rfind("ended", 0) == 0; ++retry) {
                ++retried;
                ok = runOnce(programs[p], runs[p], why);
            }
            if (!ok) {
                std::fprintf(stderr, "startup-driver: %s: %s\n", programs[p], why.c_str());
                return 1;
            }
        }
        if (i < warmup) continue;
        std::printf("round %2d ", i - warmup + 1);
        for (size_t p = 0; p < n; ++p) {
            series[p].add(runs[p]);
            std::printf(" %s %6.1f ms", p + 1 == n ? "floor" : "program", runs[p].ms);
        }
        std::printf("\n");
    }
    std::printf("exec -> first paint of the window, %d rounds (after %d warm-up rounds%s);\n"
                "CPU time and peak RSS until %d ms after the first paint:\n",
                rounds, warmup, retried ? (", " + std::to_string(retried) + " runs started again").c_str() : "", settleMs);
    const double floorMs = median(series.back().ms);
    for (size_t p = 0; p < n; ++p) {
        print(p + 1 == n ? "floor" : "program", programs[p], series[p]);
        if (p + 1 < n) std::printf("%-10s %.2fx the floor (medians)\n", "ratio", median(series[p].ms) / floorMs);
    }
    return 0;
}
