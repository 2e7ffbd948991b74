#pragma once
// Window-manager properties of our top-level windows when they live on an X server. On every
// other platform (offscreen among them) the setters do nothing and the readers report nothing.
#include "platform/window_frame.h"

#include <QMargins>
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

// The running window manager offers maximizing only to windows that it may resize: learned from
// one of our windows (noteMaximizeNeedsResize) or known by the manager's name (openbox), so that
// later windows ask for the resize function before they are mapped, not in a second round.
bool maximizeNeedsResize();
void noteMaximizeNeedsResize();

enum class WmProperty { FrameExtents, AllowedActions };
// Called, from the event loop, when the window manager changes one of these on a top-level widget.
void onWmPropertyChange(std::function<void(QWidget*, WmProperty)> handler);

} // namespace platform::x11
