#pragma once
// Window-manager properties of our top-level windows when they live on an X server. On every
// other platform (offscreen among them) the setters do nothing and the readers report nothing.
#include "platform/window_frame.h"

#include <QMargins>
#include <QPoint>
#include <functional>
#include <optional>

class QWidget;

namespace platform::x11 {

// The application's windows are shown through an X server.
bool active();

void setMotifHints(QWidget* w, const MotifWmHints& hints);
// Keeps the window off the taskbar; set before each mapping, as a window manager drops the
// state of a window that it no longer manages.
void skipTaskbar(QWidget* w);

// What the window manager published for a window it manages: the widths of its frame
// (_NET_FRAME_EXTENTS) and the actions it allows (_NET_WM_ALLOWED_ACTIONS).
std::optional<QMargins> frameExtents(const QWidget* w);
std::optional<AllowedActions> allowedActions(const QWidget* w);
// The frame the window manager will give a window not yet mapped: asked for
// (_NET_REQUEST_FRAME_EXTENTS) where the manager offers that, waiting at most timeoutMs for the
// answer; nothing without a window manager, or without an answer in time.
std::optional<QMargins> frameExtentsAhead(const QWidget* w, int timeoutMs);

// A window manager runs (it has published its check window).
bool windowManagerRunning();
// Wait, at most timeoutMs and without handling events, until the window manager tells the frame of
// a window that it is framing, or until the X server has the client area's top-left corner at topLeft.
std::optional<QMargins> waitForFrameExtents(const QWidget* w, int timeoutMs);
bool waitForClientAt(const QWidget* w, QPoint topLeft, int timeoutMs);

// The running window manager offers maximizing only to windows that it may resize: learned from
// one of our windows (noteMaximizeNeedsResize) or known by the manager's name (openbox), so that
// later windows ask for the resize function before they are mapped, not in a second round.
bool maximizeNeedsResize();
void noteMaximizeNeedsResize();

enum class WmProperty { FrameExtents, AllowedActions };
// Called, from the event loop, when the window manager changes one of these on a top-level widget.
void onWmPropertyChange(std::function<void(QWidget*, WmProperty)> handler);

} // namespace platform::x11
