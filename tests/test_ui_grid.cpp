// The result grid: keyboard and mouse reach the list's current row and the entry load, and
// nothing the user does in the grid edits, adds or deletes a row.
#include "kangxi.h"
#include "lookup/error.h"
#include "support/windows.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using support::Files;
using support::StartedApp;

namespace {

// Without page rows every entry load reports one error box: the boxes count the loads.
Files countingFiles() {
    Files f;
    f.pages = std::vector<fixtures::PageRow>{};
    return f;
}

class Grid : public testing::Test {
protected:
    void SetUp() override {
        s = std::make_unique<StartedApp>(countingFiles());
        w = s->main();
        support::activate(w);
        w->DBGrid1->setFocus();
        support::settle();
        s->dialogs().clear();
    }
    int loads() const { return int(s->dialogs().errors().size()); }
    QPoint cell(int row, int column = 1) const {
        return w->DBGrid1->visualRect(w->DBGrid1->model()->index(row, column)).center();
    }
    std::unique_ptr<StartedApp> s;
    TForm2* w = nullptr;
};

struct KeyCase {
    const char* name;
    std::vector<Qt::Key> keys;
    int row;     // the current row afterwards
    int loads;   // entry loads on the way
};
class GridKeys : public Grid, public testing::WithParamInterface<KeyCase> {};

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

TEST_F(Grid, CtrlDeleteDeletesNothing) {
    QTest::keyClick(w->DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(w->DBGrid1->model()->rowCount(), 6);
    EXPECT_EQ(loads(), 0);
    EXPECT_TRUE(s->dialogs().boxes.empty());
}

TEST_F(Grid, ClickOnAnotherRowLoadsTwiceWithOneOutcome) {
    QTest::mouseClick(w->DBGrid1->viewport(), Qt::LeftButton, {}, cell(3));
    EXPECT_EQ(w->ADOQuery1->currentRow(), 3);
    EXPECT_EQ(loads(), 2);
    EXPECT_EQ(w->GroupBox1->title(), " 汉字：𠀀 ");
}

TEST_F(Grid, ClickOnTheCurrentRowLoadsOnce) {
    QTest::mouseClick(w->DBGrid1->viewport(), Qt::LeftButton, {}, cell(0, 0));
    EXPECT_EQ(w->ADOQuery1->currentRow(), 0);
    EXPECT_EQ(loads(), 1);
}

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

TEST_F(Grid, ClickBelowTheRowsOfAnEmptyListDoesNothing) {
    w->Edit1->setText("not there");
    w->Button1->click();
    ASSERT_EQ(w->DBGrid1->model()->rowCount(), 0);
    QTest::mouseClick(w->DBGrid1->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(loads(), 0);
}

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

TEST_F(Grid, TabLeavesTheGridForTheSearchBox) {
    QTest::keyClick(w->DBGrid1, Qt::Key_Tab);
    EXPECT_TRUE(w->Edit1->hasFocus());
    EXPECT_EQ(w->ADOQuery1->currentRow(), 0);
}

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

TEST_F(Grid, MoveMadeByCodeIsFollowedByTheView) {
    EXPECT_THROW(w->ADOQuery1->moveTo(4), lookup::Error);   // the load's own failure, unguarded here
    EXPECT_EQ(w->DBGrid1->currentIndex().row(), 4);
    EXPECT_EQ(w->GroupBox1->title(), " 汉字：中 ");
    EXPECT_EQ(loads(), 0);
}

} // namespace
