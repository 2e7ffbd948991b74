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
    QRect bounds;   // invalid: none
    QPoint topLeft;
};
void PrintTo(const CentringCase& c, std::ostream* os) { *os << c.name; }
class Centring : public testing::TestWithParam<CentringCase> {};

TEST_P(Centring, PutsTheOuterFrameInTheMiddleAndKeepsItInsideTheBounds) {
    const CentringCase& c = GetParam();
    EXPECT_EQ(platform::centredFrameTopLeft(c.area, c.frame, c.bounds), c.topLeft);
}

const QRect desktop{0, 0, 1280, 800};
INSTANTIATE_TEST_SUITE_P(
    Frames, Centring,
    testing::Values(
        // The main window (763 x 514) in a frame of 1, 1, 20, 5 pixels on a 1280 x 800 desktop.
        CentringCase{"MainWindowOnTheDesktop", desktop, {765, 539}, desktop, {258, 131}},
        // Halves truncated: (1281 / 2) - (766 / 2), (801 / 2) - (538 / 2).
        CentringCase{"OddSizesTruncateEachHalf", {0, 0, 1281, 801}, {766, 538}, {0, 0, 1281, 801}, {257, 131}},
        CentringCase{"DesktopLeftOfThePrimaryScreen", {-1280, 0, 2560, 800}, {765, 539}, {-1280, 0, 2560, 800}, {-382, 131}},
        CentringCase{"LargerThanTheDesktopGoesOntoItsTopLeft", {0, 0, 640, 480}, {765, 539}, {0, 0, 640, 480}, {0, 0}},
        // The radical window (701 x 461 in the same frame) over the main window's outer frame.
        CentringCase{"IndexWindowOverTheMainFrame", {258, 131, 765, 539}, {703, 486}, desktop, {289, 157}},
        CentringCase{"LargerIndexWindowMayStickOutOfTheMainFrame", {258, 131, 765, 539}, {877, 627}, desktop, {202, 87}},
        CentringCase{"WithoutBoundsItMayLeaveTheDesktop", {0, 0, 765, 539}, {877, 627}, QRect(), {-56, -44}},
        // The main frame moved to (58, 31): the pinyin window's frame would start at y = -13.
        CentringCase{"KeptBelowTheTopOfTheDesktop", {58, 31, 765, 539}, {877, 627}, desktop, {2, 0}},
        CentringCase{"KeptBelowAPanelAtTheTop", {58, 31, 765, 539}, {877, 627}, {0, 30, 1280, 770}, {2, 30}},
        CentringCase{"KeptLeftOfTheRightEdgeAndAboveAPanelAtTheBottom", {600, 400, 765, 539}, {877, 627},
                     {0, 0, 1280, 770}, {403, 143}},
        CentringCase{"KeptRightOfAPanelAtTheLeft", {-100, 100, 765, 539}, {703, 486}, {40, 0, 1240, 800}, {40, 126}}),
    [](const testing::TestParamInfo<CentringCase>& i) { return std::string(i.param.name); });

} // namespace
