// The character search, from the Enter key and from its button alike.
#include "kangxi.h"
#include "lookup/search_text.h"
#include "support/windows.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using support::Files;
using support::StartedApp;

namespace {

enum class Trigger { Enter, Button };

std::string triggerName(Trigger t) { return t == Trigger::Enter ? "_Enter" : "_Button"; }

void search(TForm2* w, const QString& text, Trigger t) {
    w->Edit1->setText(text);   // CJK text can't go through simulated key clicks
    if (t == Trigger::Enter) QTest::keyClick(w->Edit1, Qt::Key_Return);
    else QTest::mouseClick(w->Button1, Qt::LeftButton);
}

struct SearchCase {
    const char* name;
    const char16_t* text;
    const char16_t* found;   // the characters listed, in order; nullptr: nothing found
};

class Search : public testing::TestWithParam<std::tuple<SearchCase, Trigger>> {};

TEST_P(Search, ListsTheMatchesAndShowsTheFirst) {
    const auto& [c, trigger] = GetParam();
    StartedApp s;
    TForm2* w = s.main();
    w->Memo1->setPlainText("before");
    const QString caption = w->GroupBox1->title();
    const QString kx = w->kx->text();
    const QString dzd = w->dzd->text();

    search(w, QString::fromUtf16(c.text), trigger);

    EXPECT_TRUE(s.dialogs().boxes.empty());
    EXPECT_EQ(w->Edit1->text(), QString::fromUtf16(c.text));   // never trimmed in the box
    EXPECT_EQ(w->DBGrid1->columnWidth(0), 60);
    EXPECT_EQ(w->DBGrid1->columnWidth(1), 80);
    auto* m = w->DBGrid1->model();
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), "汉字");
    QString listed;
    for (int r = 0; r < m->rowCount(); ++r) listed += m->index(r, 1).data().toString();
    if (c.found) {
        EXPECT_EQ(listed, QString::fromUtf16(c.found));
        const QString first = m->index(0, 1).data().toString();
        EXPECT_EQ(w->GroupBox1->title(), QString(" 汉字：%1 ").arg(first));
        EXPECT_TRUE(w->Memo1->toPlainText().startsWith("【汉字】: " + first + "\n"));
    } else {
        EXPECT_EQ(m->rowCount(), 0);
        EXPECT_EQ(w->GroupBox1->title(), caption);
        EXPECT_EQ(w->Memo1->toPlainText(), "before");
        EXPECT_EQ(w->kx->text(), kx);
        EXPECT_EQ(w->dzd->text(), dzd);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Search,
    testing::Combine(
        testing::Values(SearchCase{"Character", u"丁", u"丁"},
                        SearchCase{"BlanksAndControlsAroundAreTrimmed", u" \t丁\r\n", u"丁"},
                        SearchCase{"UnicodeCode", u"4E01", u"丁"},
                        SearchCase{"ExtensionBCharacter", u"𠀀", u"𠀀"},
                        SearchCase{"ExtensionBCode", u"20000", u"𠀀"},
                        SearchCase{"CodeInAnotherCaseDoesNotMatch", u"4e01", nullptr},
                        SearchCase{"IdeographicSpaceStaysPartOfTheText", u"\u3000丁", nullptr},
                        SearchCase{"NoBreakSpaceStaysPartOfTheText", u"丁\u00a0", nullptr},
                        SearchCase{"BlankInsideStays", u"丁 七", nullptr},
                        SearchCase{"QuoteIsJustACharacter", u"a'b", nullptr},
                        SearchCase{"TwoCharactersMatchNeither", u"丁七", nullptr}),
        testing::Values(Trigger::Enter, Trigger::Button)),
    [](const auto& i) {
        return std::string(std::get<0>(i.param).name) + triggerName(std::get<1>(i.param));
    });

struct EmptyText {
    const char* name;
    const char16_t* text;
};

class EmptySearch : public testing::TestWithParam<std::tuple<EmptyText, Trigger>> {};

TEST_P(EmptySearch, WarnsAndLeavesEverythingAsItWas) {
    const auto& [c, trigger] = GetParam();
    const char16_t* text = c.text;
    StartedApp s;
    TForm2* w = s.main();
    w->DBGrid1->setCurrentIndex(w->DBGrid1->model()->index(2, 0));
    w->Memo1->setPlainText("before");
    const QString sql = w->ADOQuery1->sql();
    const QString caption = w->GroupBox1->title();
    w->kx->setCaption("《康熙字典》P 1");
    w->dzd->setCaption("《汉语大字典》P 2");

    search(w, QString::fromUtf16(text), trigger);

    ASSERT_EQ(s.dialogs().boxes.size(), 1u);
    EXPECT_EQ(s.dialogs().boxes[0].kind, "warning");
    EXPECT_EQ(s.dialogs().boxes[0].text, "请输入要查询的内容?");
    EXPECT_EQ(w->Edit1->text(), QString::fromUtf16(text));
    EXPECT_EQ(w->ADOQuery1->sql(), sql);
    EXPECT_EQ(w->DBGrid1->model()->rowCount(), int(fixtures::smallJet().kangxi.size()));
    EXPECT_EQ(w->ADOQuery1->currentRow(), 2);
    EXPECT_EQ(w->DBGrid1->columnWidth(0), 56);
    EXPECT_EQ(w->DBGrid1->columnWidth(1), 70);
    EXPECT_EQ(w->GroupBox1->title(), caption);
    EXPECT_EQ(w->Memo1->toPlainText(), "before");
    EXPECT_EQ(w->kx->text(), "《康熙字典》P 1");
    EXPECT_EQ(w->dzd->text(), "《汉语大字典》P 2");
}

INSTANTIATE_TEST_SUITE_P(
    Texts, EmptySearch,
    testing::Combine(testing::Values(EmptyText{"Empty", u""}, EmptyText{"Blanks", u"   "},
                                     EmptyText{"ControlsAndBlanks", u"\t\r\n \u0001"}),
                     testing::Values(Trigger::Enter, Trigger::Button)),
    [](const auto& i) { return std::string(std::get<0>(i.param).name) + triggerName(std::get<1>(i.param)); });

TEST(SearchKeys, OnlyEnterSearches) {
    StartedApp s;
    TForm2* w = s.main();
    w->Edit1->setText("4E01");
    QTest::keyClick(w->Edit1, Qt::Key_A);
    QTest::keyClick(w->Edit1, Qt::Key_Backspace);
    EXPECT_EQ(w->DBGrid1->model()->rowCount(), int(fixtures::smallJet().kangxi.size()));
    QTest::keyClick(w->Edit1, Qt::Key_Enter);   // the keypad's Enter gives the same character
    EXPECT_EQ(w->DBGrid1->model()->rowCount(), 1);
}

TEST(SearchKeys, EnterSearchesFirstThenStillReachesTheEdit) {
    StartedApp s;
    TForm2* w = s.main();
    int rowsWhenTheEditGotIt = -1;
    QObject::connect(w->Edit1, &QLineEdit::returnPressed, [&] { rowsWhenTheEditGotIt = w->DBGrid1->model()->rowCount(); });
    w->Edit1->setText("4E01");
    QTest::keyClick(w->Edit1, Qt::Key_Return);
    EXPECT_EQ(rowsWhenTheEditGotIt, 1);
    rowsWhenTheEditGotIt = -1;
    w->Edit1->setText(" ");
    QTest::keyClick(w->Edit1, Qt::Key_Return);   // after the warning too
    EXPECT_EQ(s.dialogs().boxes.size(), 1u);
    EXPECT_EQ(rowsWhenTheEditGotIt, 1);
}

TEST(SearchThenList, ListButtonRestoresItsOwnWidths) {
    StartedApp s;
    TForm2* w = s.main();
    search(w, "丁", Trigger::Button);
    ASSERT_EQ(w->DBGrid1->columnWidth(0), 60);
    QTest::mouseClick(w->Button2, Qt::LeftButton);
    EXPECT_EQ(w->DBGrid1->columnWidth(0), 56);
    EXPECT_EQ(w->DBGrid1->columnWidth(1), 70);
    EXPECT_EQ(w->ADOQuery1->currentRow(), 0);
    EXPECT_EQ(w->GroupBox1->title(), " 汉字：一 ");
}

TEST(SearchFailure, JetDatabaseUnreachableReportsAndEmptiesTheList) {
    Files f;
    f.jet.reset();
    StartedApp s(f);
    TForm2* w = s.main();
    w->Memo1->setPlainText("before");
    s.dialogs().clear();
    search(w, "丁", Trigger::Enter);
    ASSERT_EQ(s.dialogs().errors().size(), 1);
    EXPECT_TRUE(s.dialogs().errors()[0].contains("kangxi2.dbx"));
    EXPECT_EQ(w->DBGrid1->model()->rowCount(), 0);
    EXPECT_FALSE(w->ADOQuery1->active());
    EXPECT_EQ(w->Memo1->toPlainText(), "before");
    EXPECT_EQ(w->Edit1->text(), "丁");
}

TEST(SearchFailure, FirstEntryFailingKeepsTheRowsAndTheDefaultWidths) {
    Files f;
    f.pages = std::vector<fixtures::PageRow>{};
    StartedApp s(f);
    TForm2* w = s.main();
    s.dialogs().clear();
    search(w, "七", Trigger::Button);
    EXPECT_EQ(s.dialogs().errors(), QStringList{"'' is not a valid floating point value."});
    EXPECT_EQ(w->DBGrid1->model()->rowCount(), 1);
    EXPECT_EQ(w->GroupBox1->title(), " 汉字：七 ");
    EXPECT_EQ(w->DBGrid1->columnWidth(0), platform::DbGrid::defaultColumnWidth);
    EXPECT_EQ(w->DBGrid1->columnWidth(1), platform::DbGrid::defaultColumnWidth);
}

} // namespace
