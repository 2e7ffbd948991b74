// Start-up time of a Qt program, from exec to its first painted window, side by side with a floor
// program. Runs the two alternately (a pair at a time, after warm-up pairs that are not counted),
// and prints the medians, their ratio, the peak RSS and the CPU time of each.
//
//   startup-driver [--pairs N] [--warmup N] PROGRAM FLOOR
//
// Both programs get TELVARIN_STARTUP_MARKER=1 and must write a line with "startup-marker" to stderr
// when their window has been painted; the driver then kills them. Needs an X server ($DISPLAY).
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

constexpr int timeoutMs = 20000;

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

void print(const char* name, const Series& s) {
    std::printf("%-10s start-up median %7.1f ms  (min %6.1f, max %6.1f)  CPU %6.1f ms  peak RSS %5.1f MB (max %5.1f)\n",
                name, median(s.ms), *std::min_element(s.ms.begin(), s.ms.end()),
                *std::max_element(s.ms.begin(), s.ms.end()), median(s.cpuMs), median(s.rssKb) / 1024.0,
                *std::max_element(s.rssKb.begin(), s.rssKb.end()) / 1024.0);
}

int usage() {
    std::fprintf(stderr, "usage: startup-driver [--pairs N] [--warmup N] PROGRAM FLOOR\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    int pairs = 15, warmup = 2;
    std::vector<const char*> programs;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--pairs" || a == "--warmup") && i + 1 < argc) (a == "--pairs" ? pairs : warmup) = std::atoi(argv[++i]);
        else if (a.rfind("--", 0) == 0) return usage();
        else programs.push_back(argv[i]);
    }
    if (programs.size() != 2 || pairs < 1 || warmup < 0) return usage();
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "startup-driver: DISPLAY is not set\n");
        return 2;
    }
    setenv("TELVARIN_STARTUP_MARKER", "1", 1);
    signal(SIGPIPE, SIG_IGN);

    Series program, floor;
    for (int i = 0; i < warmup + pairs; ++i) {
        Run a, b;
        std::string why;
        // Alternate which one goes first, so that neither always follows the other.
        const bool programFirst = i % 2 == 0;
        for (int k = 0; k < 2; ++k) {
            const bool isProgram = (k == 0) == programFirst;
            if (!runOnce(programs[isProgram ? 0 : 1], isProgram ? a : b, why)) {
                std::fprintf(stderr, "startup-driver: %s: %s\n", programs[isProgram ? 0 : 1], why.c_str());
                return 1;
            }
        }
        if (i < warmup) continue;
        program.add(a);
        floor.add(b);
        std::printf("pair %2d  program %7.1f ms  floor %6.1f ms\n", i - warmup + 1, a.ms, b.ms);
    }
    std::printf("exec -> first paint of the window, %d pairs (after %d warm-up pairs):\n", pairs, warmup);
    print("program", program);
    print("floor", floor);
    std::printf("ratio      %.2fx the floor (medians)\n", median(program.ms) / median(floor.ms));
    return 0;
}
