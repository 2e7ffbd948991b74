#include "platform/startup_marker.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace platform {

namespace {
class FirstPaint : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // The paint is still running: the line goes out once the event loop is back, after the flush.
            QTimer::singleShot(0, this, [this] {
                std::fputs("startup-marker: first paint\n", stderr);
                std::fflush(stderr);
                deleteLater();
            });
        }
        return false;
    }
};
} // namespace

void armStartupMarker(QWidget* window) {
    if (!window || qEnvironmentVariable("TELVARIN_STARTUP_MARKER") != QLatin1String("1")) return;
    window->installEventFilter(new FirstPaint(window));
}

} // namespace platform
