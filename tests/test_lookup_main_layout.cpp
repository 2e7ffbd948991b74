// The main window's layout as a pure function of the client size: the normal and the maximized bounds.
#include "lookup/main_layout.h"
#include "support/main_layout_rects.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

using support::layoutNames;
using support::rects;

namespace {

// These label sizes reappear unchanged as three controls' bounds. For example, 120×14 sits at the
// client width minus 141 in both cases.
const QSize label1(86, 19), label2(120, 14), label3(96, 14);

struct LayoutCase {
    const char* name;
    QSize client;
    std::vector<QRect> bounds;
};
class Layout : public testing::TestWithParam<LayoutCase> {};

// rects flattens the layout into a list matched by index with the case's bounds, and layoutNames
// names the control in any failure.
TEST_P(Layout, EveryControlTakesItsBounds) {
    const auto got = rects(lookup::mainLayout(GetParam().client, label1, label2, label3));
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], GetParam().bounds[i]) << layoutNames[i];
}

// Between the two sizes the width grows by 517 and the height by 230. Stretching controls gain
// exactly that (552 to 1069, 421 to 651), and bottom-anchored ones move down 230. The 25-high bar
// stays at the client height minus 25.
INSTANTIATE_TEST_SUITE_P(
    Sizes, Layout,
    testing::Values(
        LayoutCase{"Normal",
                   {763, 514},
                   {{199, 67, 552, 421}, {300, 386, 241, 32}, {8, 386, 260, 32}, {8, 20, 531, 357},
                    {8, 67, 185, 421},   {16, 20, 153, 393},  {8, 8, 742, 57},   {67, 21, 86, 19},
                    {167, 18, 90, 27},   {616, 14, 89, 35},   {280, 14, 89, 35}, {392, 14, 89, 35},
                    {503, 14, 89, 35},   {0, 489, 763, 25},   {622, 5, 120, 14}, {10, 5, 96, 14}}},
        LayoutCase{"Maximized",
                   {1280, 744},
                   {{199, 67, 1069, 651}, {300, 616, 241, 32}, {8, 616, 260, 32}, {8, 20, 1048, 587},
                    {8, 67, 185, 651},    {16, 20, 153, 623},  {8, 8, 1259, 57},  {67, 21, 86, 19},
                    {167, 18, 90, 27},    {616, 14, 89, 35},   {280, 14, 89, 35}, {392, 14, 89, 35},
                    {503, 14, 89, 35},    {0, 719, 1280, 25},  {1139, 5, 120, 14}, {10, 5, 96, 14}}}),
    [](const testing::TestParamInfo<LayoutCase>& i) { return std::string(i.param.name); });

} // namespace
