#pragma once
// What our fixed-size windows ask of a window manager, and where a framed window goes: as data,
// so that the rules can be checked without a window manager.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <array>
#include <cstdint>

namespace platform {

// The five words of the _MOTIF_WM_HINTS property: flags, functions, decorations, input mode, status.
using MotifWmHints = std::array<std::uint32_t, 5>;

// A caption with system menu, minimize, maximize and close, a single border and no sizing edge.
// Some window managers offer maximizing only to a window that they may also resize; withResize
// gives such a one the resize function, and the window keeps its normal size itself.
MotifWmHints fixedSizeWindowHints(bool withResize);

// The actions that a window manager allows on a window (_NET_WM_ALLOWED_ACTIONS).
struct AllowedActions {
    bool resize = false;
    bool maximize = false;
};

// True when the window manager took maximizing away together with resizing.
inline bool maximizeNeedsResize(const AllowedActions& a) { return !a.resize && !a.maximize; }

// The top-left corner of an outer frame of the given size centred on an area, each half truncated
// toward zero; then, when bounds is valid, moved the least that keeps the whole frame inside bounds
// (a frame larger than bounds goes onto its left and top edges).
QPoint centredFrameTopLeft(const QRect& area, QSize frame, const QRect& bounds = QRect());

} // namespace platform
