#pragma once
class QWidget;

namespace platform {

// For the start-up benchmark: when the environment has TELVARIN_STARTUP_MARKER=1, writes one line
// to stderr once the window's first paint has been handled. Does nothing otherwise.
void armStartupMarker(QWidget* window);

} // namespace platform
