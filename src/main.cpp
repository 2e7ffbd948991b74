// The program's entry: start-up and the message loop.
#include "data/jet_connection.h"
#include "kangxi.h"
#include "platform/application.h"
#include "platform/startup_marker.h"
#include "startup.h"

#include <QApplication>
#include <QFileInfo>
#include <cstdio>
#include <exception>
#include <fontconfig/fontconfig.h>
#include <future>
#include <system_error>

int main(int argc, char** argv) {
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
