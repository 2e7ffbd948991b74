// What the windows ask of a window manager and where their outer frames go, without one.
#include "platform/window_frame.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

using platform::MotifWmHints;

constexpr std::uint32_t functionsAndDecorations = 3, resize = 2, move = 4, minimize = 8, maximize = 16, close = 32;
constexpr std::uint32_t border = 2, resizeHandle = 4, title = 8, menu = 16, minimizeButton = 32, maximizeButton = 64;

TEST(FixedSizeWindowHints, OfferEverythingButResizing) {
    const MotifWmHints h = platform::fixedSizeWindowHints(false);
    EXPECT_EQ(h[0], functionsAndDecorations);
    EXPECT_EQ(h[1], move | minimize | maximize | close);
    EXPECT_EQ(h[2], border | title | menu | minimizeButton | maximizeButton);
    EXPECT_FALSE(h[2] & resizeHandle);
    EXPECT_EQ(h[3], 0u);
    EXPECT_EQ(h[4], 0u);
}

TEST(FixedSizeWindowHints, GiveTheResizeFunctionOnlyWhenAskedAndNeverTheHandle) {
    const MotifWmHints h = platform::fixedSizeWindowHints(true);
    EXPECT_EQ(h[1], resize | move | minimize | maximize | close);
    EXPECT_EQ(h[2], platform::fixedSizeWindowHints(false)[2]);
}

struct ActionsCase {
    const char* name;
    platform::AllowedActions actions;
    bool needsResize;
};
void PrintTo(const ActionsCase& c, std::ostream* os) { *os << c.name; }
class WindowManagerActions : public testing::TestWithParam<ActionsCase> {};

TEST_P(WindowManagerActions, TellWhetherMaximizingNeedsTheResizeFunction) {
    EXPECT_EQ(platform::maximizeNeedsResize(GetParam().actions), GetParam().needsResize);
}

INSTANTIATE_TEST_SUITE_P(
    Allowed, WindowManagerActions,
    testing::Values(ActionsCase{"MaximizeWithoutResize", {false, true}, false},
                    ActionsCase{"NeitherResizeNorMaximize", {false, false}, true},
                    ActionsCase{"ResizeAndMaximize", {true, true}, false},
                    // A maximized window may lose the resize action but keeps maximize.
                    ActionsCase{"ResizeOnly", {true, false}, false}),
    [](const testing::TestParamInfo<ActionsCase>& i) { return std::string(i.param.name); });

struct CentringCase {
    const char* name;
    QRect area;
    QSize frame;
    bool keepInside;
    QPoint topLeft;
};
void PrintTo(const CentringCase& c, std::ostream* os) { *os << c.name; }
class Centring : public testing::TestWithParam<CentringCase> {};

TEST_P(Centring, PutsTheOuterFrameInTheMiddle) {
    const CentringCase& c = GetParam();
    EXPECT_EQ(platform::centredFrameTopLeft(c.area, c.frame, c.keepInside), c.topLeft);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, Centring,
    testing::Values(
        // The main window (763 x 514) in a frame of 1, 1, 20, 5 pixels on a 1280 x 800 desktop.
        CentringCase{"MainWindowOnTheDesktop", {0, 0, 1280, 800}, {765, 539}, true, {258, 131}},
        // Halves truncated: (1281 / 2) - (766 / 2), (801 / 2) - (538 / 2).
        CentringCase{"OddSizesTruncateEachHalf", {0, 0, 1281, 801}, {766, 538}, true, {257, 131}},
        CentringCase{"DesktopLeftOfThePrimaryScreen", {-1280, 0, 2560, 800}, {765, 539}, true, {-382, 131}},
        CentringCase{"LargerThanTheDesktopStaysOnIt", {0, 0, 640, 480}, {765, 539}, true, {0, 0}},
        // The radical window (701 x 461 in the same frame) over the main window's outer frame.
        CentringCase{"IndexWindowOverTheMainFrame", {258, 131, 765, 539}, {703, 486}, false, {289, 157}},
        CentringCase{"LargerIndexWindowMayStickOut", {258, 131, 765, 539}, {877, 627}, false, {202, 87}},
        CentringCase{"NearTheDesktopEdgeItMayLeaveIt", {0, 0, 765, 539}, {877, 627}, false, {-56, -44}}),
    [](const testing::TestParamInfo<CentringCase>& i) { return std::string(i.param.name); });

} // namespace
