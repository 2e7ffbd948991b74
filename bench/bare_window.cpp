// The floor of the start-up benchmark: a Qt Widgets program that shows one empty window of the
// main window's size and marks its first paint the way the program does.
#include "platform/startup_marker.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget w;
    w.resize(763, 514);
    platform::armStartupMarker(&w);
    w.show();
    return app.exec();
}
