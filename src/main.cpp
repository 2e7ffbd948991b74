// The program's entry: start-up and the message loop.
#include "platform/application.h"
#include "platform/startup_marker.h"
#include "startup.h"

#include <QApplication>
#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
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
