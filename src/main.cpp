// The program's entry: start-up and the message loop.
#include "data/jet_connection.h"
#include "kangxi.h"
#include "platform/application.h"
#include "platform/startup_marker.h"
#include "startup.h"

#include <QApplication>
#include <QFileInfo>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fontconfig/fontconfig.h>
#include <future>
#ifdef __linux__
#include <malloc.h>
#include <sys/mman.h>
#endif
#include <system_error>

namespace {

// The heap the start-up fills (windows, fonts, the copy of the Jet file's tables, the listing),
// made present in one step: where page faults are dear (a virtual machine's can cost 10 us a
// page), taking them one page at a time costs more than the work done in that memory. Every
// thread allocates from this one heap, and it is kept once freed.
void prepareHeap() {
#if defined(__GLIBC__) && defined(MADV_POPULATE_WRITE)
    constexpr size_t startUpHeap = size_t(16) << 20;
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);  // glibc's own ceiling for it: larger blocks are still mapped apart
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    if (void* block = std::malloc(startUpHeap)) {
        const uintptr_t page = 4096, from = (uintptr_t(block) + page - 1) & ~(page - 1);
        const uintptr_t to = (uintptr_t(block) + startUpHeap) & ~(page - 1);
        madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);  // a kernel without it: no harm
        std::free(block);
    }
#endif
}

} // namespace

int main(int argc, char** argv) {
    prepareHeap();
    // Fontconfig reads its configuration and caches while the application starts: the windows'
    // first font would wait for that on this thread. (Its destructor waits for the end.)
    std::future<void> fonts;
    try {
        fonts = std::async(std::launch::async, [] { FcInit(); });
    } catch (const std::system_error&) {
        // no thread to be had: the first font reads it
    }
    // The Jet file is read while the application and its windows are set up; the main window's
    // connect takes the copy (the folder as the application will report it).
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (!exe.isEmpty())
        data::JetConnection::openAhead(jetConnectionString(QFileInfo(exe).path() + QLatin1Char('/')), jetIndexes(),
                                       {QStringLiteral("kangxi"), QStringLiteral("kxbs")});
    QApplication qt(argc, argv);
    platform::Application app;
    try {
        startUp(app);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Telvarin: %s\n", e.what());
        return 1;
    } catch (...) {
        std::fprintf(stderr, "Telvarin: unknown error during start-up\n");
        return 1;
    }
    platform::armStartupMarker(app.mainForm());
    return app.run();
}
