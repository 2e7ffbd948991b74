// The result grid: keyboard and mouse reach the list's current row and the entry load, and
// nothing the user does in the grid edits, adds or deletes a row.
#include "core/error.h"
#include "kangxi.h"
#include "lookup/statements.h"
#include "support/windows.h"

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

using support::Files;
using support::StartedApp;

namespace {

// Without page rows every entry load reports one error box: the boxes count the loads.
Files countingFiles() {
    // Sets the page rows to an empty list rather than resetting them, so the page source is
    // present but holds no rows.
    Files f;
    f.pages = std::vector<fixtures::PageRow>{};
    return f;
}

// A list taller than the grid.
Files tallListFiles() {
    Files f = countingFiles();
    // Adds sixty rows with ids 100 to 159 and identical text fields. Only the length of the list
    // matters here: it has to be long enough that the grid needs a vertical scroll bar.
    for (int i = 0; i < 60; ++i) f.jet->kangxi.push_back({100 + i, u"丙"_qs, u"4E19"_qs, u"bǐng"_qs, u"x"_qs, u"y"_qs, u"一"_qs});
    return f;
}

// Every test starts from the same state: the counting files are loaded, the main window is active,
// the grid has the focus, and no boxes are recorded. It also shares the two helpers.
class Grid : public testing::Test {
protected:
    void SetUp() override {
        s = std::make_unique<StartedApp>(countingFiles());
        w = s->main();
        support::activate(w);
        w->DBGrid1->setFocus();
        support::settle();
        // Clearing only after settle() discards the boxes raised by start-up, so loads() counts
        // only what the test itself does.
        s->dialogs().clear();
    }
    // This count equals the number of entry loads only because countingFiles makes each load raise
    // exactly one error box.
    int loads() const { return int(s->dialogs().errors().size()); }
    // Returns the centre of the cell's rectangle in viewport coordinates, which is where the mouse
    // clicks below land. The column defaults to 1, the second column.
    QPoint cell(int row, int column = 1) const {
        return w->DBGrid1->visualRect(w->DBGrid1->model()->index(row, column)).center();
    }
    std::unique_ptr<StartedApp> s;
    TForm2* w = nullptr;
};

// One keyboard scenario: the keys are sent in order, then the query's current row and the
// cumulative load count are checked.
struct KeyCase {
    const char* name;
    std::vector<Qt::Key> keys;
    int row;     // the current row afterwards
    int loads;   // entry loads on the way
};
class GridKeys : public Grid, public testing::WithParamInterface<KeyCase> {};

// Checks that the row count is still 6, so no key added a row. The group box title must show the
// zi of the expected row as listed in the small fixture.
TEST_P(GridKeys, MoveTheCurrentRowAndLoadOncePerMove) {
    const KeyCase& c = GetParam();
    ASSERT_TRUE(w->DBGrid1->hasFocus());
    for (Qt::Key k : c.keys) QTest::keyClick(w->DBGrid1, k);
    EXPECT_EQ(w->ADOQuery1->currentRow(), c.row);
    EXPECT_EQ(loads(), c.loads);
    EXPECT_EQ(w->DBGrid1->model()->rowCount(), 6);
    const QString zi = fixtures::smallJet().kangxi[c.row].zi;
    EXPECT_EQ(w->GroupBox1->title(), QString(" 汉字：%1 ").arg(zi));
}

// Worked cases. Down, Down, Left gives rows 1, 2 and 1, so three loads. End jumps five rows with a
// single load. End then Down stays on row 5, and the Down adds no load and no row. Up on row 0 and
// every editing key give no move and no load.
INSTANTIATE_TEST_SUITE_P(
    Keys, GridKeys,
    testing::Values(KeyCase{"Down", {Qt::Key_Down}, 1, 1},
                    KeyCase{"RightIsNextRow", {Qt::Key_Right, Qt::Key_Right}, 2, 2},
                    KeyCase{"LeftIsPreviousRow", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Left}, 1, 3},
                    KeyCase{"EndIsLastRow", {Qt::Key_End}, 5, 1},
                    KeyCase{"HomeIsFirstRow", {Qt::Key_End, Qt::Key_Home}, 0, 2},
                    KeyCase{"DownOnTheLastRowAddsNothing", {Qt::Key_End, Qt::Key_Down}, 5, 1},
                    KeyCase{"UpOnTheFirstRowDoesNothing", {Qt::Key_Up}, 0, 0},
                    KeyCase{"EditingKeysChangeNothing",
                            {Qt::Key_A, Qt::Key_F2, Qt::Key_Insert, Qt::Key_Return, Qt::Key_Delete, Qt::Key_Space},
                            0, 0}),
    [](const testing::TestParamInfo<KeyCase>& i) { return std::string(i.param.name); });

// Turns of the mouse wheel over the rows (or over the scroll bar), in eighths of a degree.
void turnWheel(QWidget* target, int delta) {
    // Sends a vertical angle delta with no pixel delta, at the centre of the target, synchronously
    // through sendEvent. One notch is 120, and a negative delta is a turn towards the user.
    const QPoint at = target->rect().center();
    QWheelEvent e(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &e);
}

// One wheel scenario. overScrollBar picks the vertical scroll bar instead of the rows' viewport as
// the event target.
struct WheelCase {
    const char* name;
    std::vector<int> deltas;
    bool overScrollBar;
    int row;
    int loads;
};
class GridWheel : public Grid, public testing::WithParamInterface<WheelCase> {};

// Checks that the query's current row and the view's current index agree after the turns, and that
// the title follows.
TEST_P(GridWheel, EachNotchMovesTheCurrentRowAndLoadsIt) {
    const WheelCase& c = GetParam();
    QWidget* target = c.overScrollBar ? static_cast<QWidget*>(w->DBGrid1->verticalScrollBar()) : w->DBGrid1->viewport();
    for (int d : c.deltas) turnWheel(target, d);
    EXPECT_EQ(w->ADOQuery1->currentRow(), c.row);
    EXPECT_EQ(w->DBGrid1->currentIndex().row(), c.row);
    EXPECT_EQ(loads(), c.loads);
    EXPECT_EQ(w->GroupBox1->title(), QString(" 汉字：%1 ").arg(fixtures::smallJet().kangxi[c.row].zi));
}

// Worked cases. -360 is three notches in one event: row 3 but only one load. Two turns of -60 add
// up to one notch: row 1, one load. -1200 is ten notches and stops at row 5. The sequence -120,
// -120, 120 gives rows 1, 2 and 1 with three loads.
INSTANTIATE_TEST_SUITE_P(
    Turns, GridWheel,
    testing::Values(WheelCase{"TowardsTheUserIsNextRow", {-120}, false, 1, 1},
                    WheelCase{"AwayIsPreviousRow", {-120, -120, 120}, false, 1, 3},
                    WheelCase{"OneTurnOfThreeNotches", {-360}, false, 3, 1},
                    WheelCase{"HalfNotchesAddUp", {-60, -60}, false, 1, 1},
                    WheelCase{"StopsAtTheLastRow", {-1200}, false, 5, 1},
                    WheelCase{"AwayOnTheFirstRowDoesNothing", {120}, false, 0, 0},
                    WheelCase{"OverTheScrollBarAlike", {-120}, true, 1, 1}),
    [](const testing::TestParamInfo<WheelCase>& i) { return std::string(i.param.name); });

// A list taller than the grid: the scroll bar moves the current row, and the view follows.
struct ScrollCase {
    // row is resolved against the model's row count at run time, so the last row never has to be
    // written out.
    const char* name;
    std::vector<QAbstractSlider::SliderAction> actions;
    int row;   // -1: the last row
};
// Not derived from Grid: each case starts its own app from the tall list.
class GridScrollBar : public testing::TestWithParam<ScrollCase> {};

TEST_P(GridScrollBar, MovesTheCurrentRowAndLoadsIt) {
    StartedApp s(tallListFiles());
    TForm2* w = s.main();
    support::activate(w);
    s.dialogs().clear();
    QScrollBar* bar = w->DBGrid1->verticalScrollBar();
    // Precondition: the scroll bar must have range. If the list fitted in the view, the actions
    // would have nothing to act on.
    ASSERT_GT(bar->maximum(), 0);
    const int rows = w->DBGrid1->model()->rowCount();
    for (auto a : GetParam().actions) bar->triggerAction(a);
    const int want = GetParam().row < 0 ? rows - 1 : GetParam().row;
    EXPECT_EQ(w->ADOQuery1->currentRow(), want);
    // Each scroll bar action must load exactly once, so the box count equals the number of
    // actions.
    EXPECT_EQ(int(s.dialogs().errors().size()), int(GetParam().actions.size()));
    // The current row stays in view.
    const QRect shownRow = w->DBGrid1->visualRect(w->DBGrid1->model()->index(want, 0));
    // The row counts as in view when its centre lies inside the viewport rectangle.
    EXPECT_TRUE(w->DBGrid1->viewport()->rect().contains(shownRow.center()));
}

// Worked cases. Add, Add, Sub ends on row 1 with three loads. ToMaximum then ToMinimum ends on row
// 0 with two loads.
INSTANTIATE_TEST_SUITE_P(
    Bar, GridScrollBar,
    testing::Values(ScrollCase{"ArrowDownIsNextRow", {QAbstractSlider::SliderSingleStepAdd}, 1},
                    ScrollCase{"ArrowUpIsPreviousRow",
                               {QAbstractSlider::SliderSingleStepAdd, QAbstractSlider::SliderSingleStepAdd,
                                QAbstractSlider::SliderSingleStepSub},
                               1},
                    ScrollCase{"BottomEndIsLastRow", {QAbstractSlider::SliderToMaximum}, -1},
                    ScrollCase{"TopEndIsFirstRow", {QAbstractSlider::SliderToMaximum, QAbstractSlider::SliderToMinimum}, 0}),
    [](const testing::TestParamInfo<ScrollCase>& i) { return std::string(i.param.name); });

// inView uses integer division, so a partly shown row is not counted. For instance, a 230-pixel
// viewport with 23-pixel rows gives 10, and one page step then lands on row 10.
TEST(GridScrollBarPage, PageAreaMovesByTheRowsInViewAndTheThumbPicksTheRowAtItsShare) {
    StartedApp s(tallListFiles());
    TForm2* w = s.main();
    support::activate(w);
    QScrollBar* bar = w->DBGrid1->verticalScrollBar();
    const int inView = w->DBGrid1->viewport()->height() / w->DBGrid1->rowHeight(0);
    // With one row or fewer in view, a page step could not be told apart from a single step.
    ASSERT_GT(inView, 1);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(w->ADOQuery1->currentRow(), inView);
    // Dragging the thumb to the end and letting go: the last row.
    s.dialogs().clear();
    bar->setSliderDown(true);
    bar->setSliderPosition(bar->maximum());
    EXPECT_EQ(w->ADOQuery1->currentRow(), inView);   // dragging only scrolls
    bar->setSliderDown(false);
    EXPECT_EQ(w->ADOQuery1->currentRow(), w->DBGrid1->model()->rowCount() - 1);
    EXPECT_EQ(s.dialogs().errors().size(), 1);
}

// The list routine behind "刷新列表" and the index picks: first row current and loaded each time,
// widths 56 and 70 also for an empty result, nothing set after a failed statement.
TEST_F(Grid, ListButtonStartsAgainAtTheFirstRowEachTime) {
    // Moving to the last row first makes the return to row 0 visible.
    QTest::keyClick(w->DBGrid1, Qt::Key_End);
    s->dialogs().clear();
    for (int click = 1; click <= 2; ++click) {
        w->Button2->click();
        EXPECT_EQ(w->ADOQuery1->currentRow(), 0);
        EXPECT_EQ(loads(), click);
        EXPECT_EQ(w->DBGrid1->model()->rowCount(), 6);
        EXPECT_EQ(w->GroupBox1->title(), " 汉字：一 ");
    }
    // A failed first load stopped the routine before the widths.
    EXPECT_EQ(w->DBGrid1->columnWidth(0), platform::DbGrid::defaultColumnWidth);
}

// An empty result still gets two columns and the widths 56 and 70, but the entry view is left as
// it was: title, kx text and memo.
TEST(ListRoutine, EmptyResultSetsTheWidthsAndLeavesTheEntryView) {
    StartedApp s;
    TForm2* w = s.main();
    // The marker text shows whether the routine writes to the memo.
    w->Memo1->setPlainText("kept");
    const QString kx = w->kx->text();
    w->bspy(lookup::sql::syllablePick, {u"none"_qs});
    EXPECT_EQ(w->DBGrid1->model()->rowCount(), 0);
    EXPECT_EQ(w->DBGrid1->model()->columnCount(), 2);
    EXPECT_EQ(w->DBGrid1->columnWidth(0), 56);
    EXPECT_EQ(w->DBGrid1->columnWidth(1), 70);
    EXPECT_EQ(w->GroupBox1->title(), " 汉字：一 ");
    EXPECT_EQ(w->kx->text(), kx);
    EXPECT_EQ(w->Memo1->toPlainText(), "kept");
    EXPECT_TRUE(s.dialogs().boxes.empty());
}

// The statement names a table that does not exist. The error escapes bspy as core::Error, leaving
// the query inactive, the grid empty and field0 empty, until Button2 lists again.
TEST(ListRoutine, RejectedStatementLeavesTheListEmptyUntilTheNextRequest) {
    StartedApp s;
    TForm2* w = s.main();
    EXPECT_THROW(w->bspy(u"select id as ID,zi as 汉字 from nowhere"_qs), core::Error);
    EXPECT_FALSE(w->ADOQuery1->active());
    EXPECT_EQ(w->DBGrid1->model()->rowCount(), 0);
    EXPECT_TRUE(w->DBGrid1->field0().isEmpty());
    w->Button2->click();
    EXPECT_EQ(w->DBGrid1->model()->rowCount(), 6);
    EXPECT_EQ(w->DBGrid1->columnWidth(0), 56);
}

TEST_F(Grid, CtrlDeleteDeletesNothing) {
    QTest::keyClick(w->DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(w->DBGrid1->model()->rowCount(), 6);
    EXPECT_EQ(loads(), 0);
    EXPECT_TRUE(s->dialogs().boxes.empty());
}

// Clicking row 3 counts two loads. The final title is row 3's character, so both loads end on the
// same entry.
TEST_F(Grid, ClickOnAnotherRowLoadsTwiceWithOneOutcome) {
    QTest::mouseClick(w->DBGrid1->viewport(), Qt::LeftButton, {}, cell(3));
    EXPECT_EQ(w->ADOQuery1->currentRow(), 3);
    EXPECT_EQ(loads(), 2);
    EXPECT_EQ(w->GroupBox1->title(), " 汉字：𠀀 ");
}

// Loads accumulate across the loop: the first click gives 1 and the second gives 2. Clicking the
// row that is already current still loads, in either column.
TEST_F(Grid, ClickOnTheCurrentRowLoadsOnceInEitherColumn) {
    for (int column : {0, 1}) {
        QTest::mouseClick(w->DBGrid1->viewport(), Qt::LeftButton, {}, cell(0, column));
        EXPECT_EQ(w->ADOQuery1->currentRow(), 0);
        EXPECT_EQ(loads(), column + 1);
    }
}

// Clicks 10 pixels into the second column's title at half the header height. No column is
// selected, no sort happens (row 0 still reads 一), and the column titles stay as they were.
TEST_F(Grid, ClickOnAColumnTitleDoesNothing) {
    QHeaderView* header = w->DBGrid1->horizontalHeader();
    const QPoint title(header->sectionViewportPosition(1) + 10, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
    EXPECT_EQ(w->ADOQuery1->currentRow(), 0);
    EXPECT_EQ(w->DBGrid1->currentIndex().row(), 0);
    EXPECT_FALSE(w->DBGrid1->selectionModel()->isColumnSelected(1, {}));
    EXPECT_EQ(w->DBGrid1->model()->index(0, 1).data().toString(), "一");   // no sorting
    EXPECT_EQ(loads(), 0);
    EXPECT_EQ(w->DBGrid1->model()->headerData(0, Qt::Horizontal).toString(), "ID");
}

// The search for "not there" empties the list, so the point (20, 20) hits no row.
TEST_F(Grid, ClickBelowTheRowsOfAnEmptyListDoesNothing) {
    w->Edit1->setText("not there");
    w->Button1->click();
    ASSERT_EQ(w->DBGrid1->model()->rowCount(), 0);
    QTest::mouseClick(w->DBGrid1->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(loads(), 0);
}

// The point 5 pixels above the viewport bottom lies under the six rows, which the ASSERT confirms.
// A click there changes neither the row nor the selection, and loads nothing.
TEST_F(Grid, ClickBelowTheRowsKeepsTheCurrentRowAndItsHighlight) {
    QTest::keyClick(w->DBGrid1, Qt::Key_Down);
    s->dialogs().clear();
    const QPoint blank(20, w->DBGrid1->viewport()->height() - 5);
    ASSERT_FALSE(w->DBGrid1->indexAt(blank).isValid());
    QTest::mouseClick(w->DBGrid1->viewport(), Qt::LeftButton, {}, blank);
    EXPECT_EQ(w->ADOQuery1->currentRow(), 1);
    EXPECT_TRUE(w->DBGrid1->selectionModel()->isRowSelected(1, {}));
    EXPECT_EQ(loads(), 0);
    // It takes the focus all the same.
    w->Edit1->setFocus();
    QTest::mouseClick(w->DBGrid1->viewport(), Qt::LeftButton, {}, blank);
    EXPECT_TRUE(w->DBGrid1->hasFocus());
    EXPECT_TRUE(w->DBGrid1->selectionModel()->isRowSelected(1, {}));
}

// settle() lets the focus events be handled before the selection is checked. The one load comes
// from the Down key.
TEST_F(Grid, CurrentRowIsHighlightedOnlyWhileTheGridHasTheFocus) {
    QTest::keyClick(w->DBGrid1, Qt::Key_Down);
    auto highlighted = [this] { return w->DBGrid1->selectionModel()->isRowSelected(1, {}); };
    EXPECT_TRUE(highlighted());
    w->Edit1->setFocus();
    support::settle();
    EXPECT_FALSE(highlighted());
    EXPECT_EQ(w->ADOQuery1->currentRow(), 1);
    w->DBGrid1->setFocus();
    support::settle();
    EXPECT_TRUE(highlighted());
    EXPECT_EQ(loads(), 1);   // the focus coming and going loads nothing
}

// Tab moves the focus to the search box without changing the current row.
TEST_F(Grid, TabLeavesTheGridForTheSearchBox) {
    QTest::keyClick(w->DBGrid1, Qt::Key_Tab);
    EXPECT_TRUE(w->Edit1->hasFocus());
    EXPECT_EQ(w->ADOQuery1->currentRow(), 0);
}

// The model itself refuses edits as well: its flags lack ItemIsEditable and setData returns false.
TEST_F(Grid, ColumnsCanNeitherBeResizedNorMovedNorEdited) {
    QHeaderView* header = w->DBGrid1->horizontalHeader();
    EXPECT_EQ(header->sectionResizeMode(0), QHeaderView::Fixed);
    EXPECT_EQ(header->sectionResizeMode(1), QHeaderView::Fixed);
    EXPECT_FALSE(header->sectionsMovable());
    EXPECT_FALSE(w->DBGrid1->verticalHeader()->isVisible());
    EXPECT_EQ(w->DBGrid1->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(w->DBGrid1->selectionBehavior(), QAbstractItemView::SelectRows);
    const QModelIndex i = w->DBGrid1->model()->index(0, 1);
    EXPECT_FALSE(w->DBGrid1->model()->flags(i) & Qt::ItemIsEditable);
    EXPECT_FALSE(w->DBGrid1->model()->setData(i, "x"));
}

// Called directly rather than through a grid event, the load's failure reaches the test as
// core::Error instead of an error box, so loads() stays 0. The view's index and the title still
// show row 4, so both are set before the part of the load that throws.
TEST_F(Grid, MoveMadeByCodeIsFollowedByTheView) {
    EXPECT_THROW(w->ADOQuery1->moveTo(4), core::Error);   // the load's own failure, unguarded here
    EXPECT_EQ(w->DBGrid1->currentIndex().row(), 4);
    EXPECT_EQ(w->GroupBox1->title(), " 汉字：中 ");
    EXPECT_EQ(loads(), 0);
}

} // namespace
