/*
 * Builds, as plain values, the Motif hints that a fixed-size window asks for and where its framed
 * window goes when centred. Nothing here talks to a window manager, so the rules can be checked on
 * their own.
 */
#include "platform/window_frame.h"

#include <algorithm>

namespace platform {

namespace {
// Motif window-manager hint bits.
enum : std::uint32_t {
    // Flag bits and function or decoration bits live in different words of the hint array, so
    // equal values here do not clash.
    HintsFunctions = 1u << 0,
    HintsDecorations = 1u << 1,
    FuncResize = 1u << 1,
    FuncMove = 1u << 2,
    FuncMinimize = 1u << 3,
    FuncMaximize = 1u << 4,
    FuncClose = 1u << 5,
    DecorBorder = 1u << 1,
    DecorTitle = 1u << 3,
    DecorMenu = 1u << 4,
    DecorMinimize = 1u << 5,
    DecorMaximize = 1u << 6,
};
} // namespace

MotifWmHints fixedSizeWindowHints(bool withResize) {
    std::uint32_t functions = FuncMove | FuncMinimize | FuncMaximize | FuncClose;
    if (withResize) functions |= FuncResize;
    return {HintsFunctions | HintsDecorations, functions,
            DecorBorder | DecorTitle | DecorMenu | DecorMinimize | DecorMaximize, 0, 0};
}

QPoint centredFrameTopLeft(const QRect& area, QSize frame, const QRect& bounds) {
    // Example: an area at (100,50) sized 801x600 with a 300x200 frame gives left 100+400-150=350
    // and top 50+300-100=250.
    int left = area.left() + area.width() / 2 - frame.width() / 2;
    int top = area.top() + area.height() / 2 - frame.height() / 2;
    if (bounds.isValid()) {
        // The far edge is clamped first and the near edge second, so the near edge wins when the
        // frame is wider or taller than bounds.
        left = std::max(std::min(left, bounds.left() + bounds.width() - frame.width()), bounds.left());
        top = std::max(std::min(top, bounds.top() + bounds.height() - frame.height()), bounds.top());
    }
    return {left, top};
}

} // namespace platform
