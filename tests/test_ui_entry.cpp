// The entry load driven through the real window: what each outcome changes on screen, in order.
#include "data/page_codec.h"
#include "kangxi.h"
#include "kangxi_data/files.h"
#include "lookup/statements.h"
#include "support/windows.h"

#include <QFile>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <gtest/gtest.h>
#include <optional>

using support::Files;
using support::StartedApp;

namespace {

// Row 0 is the baseline every case starts from; each other row meets one outcome.
Files entryFiles() {
    Files f;
    f.jet = fixtures::JetData{};
    // Fields are id, character, Unicode, pinyin, two text parts and radical. A missing pinyin (丅)
    // or Unicode (七) drops that line from the entry text.
    f.jet->kangxi = {
        {1, u"丁"_qs, u"4E01"_qs, u"dīng"_qs, u"释文一"_qs, u"释文二"_qs, u"一"_qs},
        {2, u"丆"_qs, u"4E06"_qs, u"hǎn"_qs, QString(), u"释文三"_qs, u"一"_qs},
        {3, u"丅"_qs, u"4E05"_qs, QString(), u"释文"_qs, QString(), u"一"_qs},
        {4, u"万"_qs, u"4E07"_qs, u"wàn"_qs, u"释文"_qs, QString(), u"一"_qs},
        {5, u"丈"_qs, u"4E08"_qs, u"zhàng"_qs, u"释文"_qs, QString(), u"一"_qs},
        {6, u"七"_qs, QString(), u"qī"_qs, u"释文"_qs, u"补充"_qs, u"一"_qs},
        {7, u"三"_qs, u"4E09"_qs, u"sān"_qs, u"释文"_qs, QString(), u"一"_qs},
        {8, u"上"_qs, u"4E0A"_qs, u"shàng"_qs, u"释文"_qs, QString(), u"一"_qs},
    };
    f.jet->kxbs = {{u"一"_qs, 1}};
    // Character 99 is listed by its syllable but has no row in table kangxi.
    f.jet->py = {{99, u"乜"_qs, u"mie"_qs}};
    // Fields are id, Kangxi page, and the Da Zidian page in two parts joined with a dot (7 and 05
    // read 7.05). Kangxi 0 and 0.5 and Da Zidian 1.9 stay below what a label needs, while 1 and 2
    // reach it. The values 1a and x fail to parse, and id 4 has no row.
    f.pages = std::vector<fixtures::PageRow>{
        {1, u"3.12"_qs, u"7"_qs, u"05"_qs}, {2, u"0"_qs, u"12"_qs, u"3"_qs},  {3, u"0.5"_qs, u"1"_qs, u"9"_qs},
        /* 4: no page row */            {5, u"8"_qs, u"1a"_qs, u"2"_qs},   {6, u"0012.70"_qs, QString(), QString()},
        {7, u"1"_qs, u"2"_qs, QString()}, {8, u"x"_qs, u"1"_qs, u"1"_qs},
    };
    return f;
}

const QString kx0 = u"《康熙字典》P 3"_qs;
const QString dzd0 = u"《汉语大字典》P 7"_qs;
// Put in the memo before each load, so a load that leaves the memo alone shows up as this text.
const QString memo0 = u"typed by the user"_qs;

struct LoadCase {
    const char* name;
    int row;
    const char16_t* caption;
    const char16_t* kx;     // nullptr: as before
    const char16_t* dzd;    // nullptr: as before
    const char16_t* memo;   // nullptr: as before
    const char16_t* error;  // nullptr: no box
    // Expected active() of aq and of q after the load.
    bool aqOpen, qOpen;
};

class EntryLoad : public testing::TestWithParam<LoadCase> {};

// Starts with row 0 loaded, overwrites the memo, then moves the grid to the case's row, which
// loads that entry. Each field is compared with the case's value, or with its earlier value where
// the case holds null.
TEST_P(EntryLoad, ChangesWhatTheOutcomeAllowsAndNothingElse) {
    const LoadCase& c = GetParam();
    StartedApp s(entryFiles());
    TForm2* w = s.main();
    ASSERT_TRUE(s.dialogs().boxes.empty());
    ASSERT_EQ(w->kx->text(), kx0);
    ASSERT_EQ(w->dzd->text(), dzd0);
    w->Memo1->setPlainText(memo0);

    w->DBGrid1->setCurrentIndex(w->DBGrid1->model()->index(c.row, 0));
    EXPECT_EQ(w->ADOQuery1->currentRow(), c.row);

    EXPECT_EQ(w->GroupBox1->title(), QString::fromUtf16(c.caption));
    EXPECT_EQ(w->kx->text(), c.kx ? QString::fromUtf16(c.kx) : kx0);
    EXPECT_EQ(w->dzd->text(), c.dzd ? QString::fromUtf16(c.dzd) : dzd0);
    EXPECT_EQ(w->Memo1->toPlainText(), c.memo ? support::shown(QString::fromUtf16(c.memo)) : memo0);
    if (c.error) {
        ASSERT_EQ(s.dialogs().boxes.size(), 1u);
        EXPECT_EQ(s.dialogs().boxes[0].caption, "Telvarin");
        EXPECT_EQ(s.dialogs().boxes[0].text, QString::fromUtf16(c.error));
    } else {
        EXPECT_TRUE(s.dialogs().boxes.empty());
    }
    EXPECT_EQ(w->aq->active(), c.aqOpen);
    EXPECT_EQ(w->q->active(), c.qOpen);
}

// A parse failure stops the load after the caption has changed. If the Kangxi page was already
// read, it also stops after that label: 丈 shows P 8 and then the error on 1a.2. Every error case
// leaves aq active.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, EntryLoad,
    testing::Values(
        LoadCase{"MissingKangxiEntryKeepsTheEarlierPage", 1, u" 汉字：丆 ", nullptr, u"《汉语大字典》P 12",
                 u"【汉字】: 丆\r\n\r\n《康熙字典》中无此字，请查看《汉语大字典》\r\n\r\n【丆】在《汉语大字典》页码：12.3",
                 nullptr, false, true},
        LoadCase{"NeitherPageReachesItsThreshold", 2, u" 汉字：丅 ", nullptr, nullptr,
                 u"【汉字】: 丅\r\n【Unicode】: 4E05\r\n释文\r\n\r\n\r\n", nullptr, false, true},
        LoadCase{"NoPageRowChangesOnlyTheCaption", 3, u" 汉字：万 ", nullptr, nullptr, nullptr,
                 u"'' is not a valid floating point value.", true, true},
        LoadCase{"BadDaZidianPageAfterTheKangxiLabel", 4, u" 汉字：丈 ", u"《康熙字典》P 8", nullptr, nullptr,
                 u"'1a.2' is not a valid floating point value.", true, true},
        LoadCase{"FractionAndLeadingZerosQuotedAsStored", 5, u" 汉字：七 ", u"《康熙字典》P 12", nullptr,
                 u"【汉字】: 七\r\n【拼音】: qī\r\n释文\r\n\r\n补充\r\n\r\n【七】在《康熙字典》页码：0012.70", nullptr,
                 false, true},
        LoadCase{"PagesExactlyAtTheirThresholds", 6, u" 汉字：三 ", u"《康熙字典》P 1", u"《汉语大字典》P 2",
                 u"【汉字】: 三\r\n【拼音】: sān\r\n【Unicode】: 4E09\r\n释文\r\n\r\n\r\n\r\n【三】在《康熙字典》页码：1\r\n"
                 u"【三】在《汉语大字典》页码：2.",
                 nullptr, false, true},
        LoadCase{"BadKangxiPageChangesOnlyTheCaption", 7, u" 汉字：上 ", nullptr, nullptr, nullptr,
                 u"'x' is not a valid floating point value.", true, true}),
    [](const testing::TestParamInfo<LoadCase>& i) { return std::string(i.param.name); });

TEST(EntryLoad, FirstRowShowsTheWholeEntry) {
    Files f = entryFiles();
    f.show = false;   // before the introduction replaces it
    StartedApp s(f);
    TForm2* w = s.main();
    EXPECT_EQ(w->GroupBox1->title(), " 汉字：丁 ");
    EXPECT_EQ(w->Memo1->toPlainText(),
              support::shown(u"【汉字】: 丁\r\n【拼音】: dīng\r\n【Unicode】: 4E01\r\n释文一\r\n\r\n释文二\r\n\r\n"
                             u"【丁】在《康熙字典》页码：3.12\r\n【丁】在《汉语大字典》页码：7.05"_qs));
    EXPECT_FALSE(w->aq->active());
    EXPECT_TRUE(w->q->active());
}

// The slot records the caption and both labels at each text change, so what remains is the state
// at the last change. That state must already show all three updated.
TEST(EntryLoad, EntryTextIsWrittenLastAfterTheCaptionAndBothLabels) {
    StartedApp s(entryFiles());
    TForm2* w = s.main();
    QStringList seenWhenTheTextChanged;
    QObject::connect(w->Memo1, &QPlainTextEdit::textChanged, [&] {
        seenWhenTheTextChanged = {w->GroupBox1->title(), w->kx->text(), w->dzd->text()};
    });
    w->DBGrid1->setCurrentIndex(w->DBGrid1->model()->index(6, 0));
    EXPECT_EQ(seenWhenTheTextChanged, (QStringList{u" 汉字：三 "_qs, u"《康熙字典》P 1"_qs, u"《汉语大字典》P 2"_qs}));
}

TEST(EntryLoad, IdWithoutAJetRowChangesNothingAndSaysNothing) {
    StartedApp s(entryFiles());
    TForm2* w = s.main();
    w->Memo1->setPlainText(memo0);
    // The syllable statement for mie lists only id 99. With no kangxi row for it, the load finds
    // nothing, says nothing and changes nothing on screen.
    w->bspy(lookup::sql::syllablePick, {u"mie"_qs});
    ASSERT_EQ(w->DBGrid1->model()->rowCount(), 1);
    EXPECT_EQ(w->DBGrid1->field0(), "99");
    EXPECT_TRUE(s.dialogs().boxes.empty());
    EXPECT_EQ(w->GroupBox1->title(), " 汉字：丁 ");
    EXPECT_EQ(w->Memo1->toPlainText(), memo0);
    EXPECT_EQ(w->kx->text(), kx0);
    EXPECT_FALSE(w->aq->active());
    EXPECT_EQ(w->DBGrid1->columnWidth(0), 56);
}

TEST(EntryLoad, FailingEntryStatementChangesNothingAndLeavesTheEntryQueryClosed) {
    StartedApp s(entryFiles());
    TForm2* w = s.main();
    w->Memo1->setPlainText(memo0);
    // The list keeps its rows; the Jet database goes away under it.
    w->ADOConnection1->setConnected(false);
    ASSERT_TRUE(QFile::remove(s.jetPath()));
    w->DBGrid1->setCurrentIndex(w->DBGrid1->model()->index(5, 0));
    ASSERT_EQ(s.dialogs().errors().size(), 1);
    EXPECT_TRUE(s.dialogs().errors()[0].contains("kangxi2.dbx")) << s.dialogs().errors()[0].toStdString();
    EXPECT_EQ(w->GroupBox1->title(), " 汉字：丁 ");
    EXPECT_EQ(w->kx->text(), kx0);
    EXPECT_EQ(w->dzd->text(), dzd0);
    EXPECT_EQ(w->Memo1->toPlainText(), memo0);
    EXPECT_FALSE(w->aq->active());
    EXPECT_TRUE(w->q->active());   // still holding the first row's pages
}

// The page file absent or not ours: every load changes the caption, reports, and keeps the rest.
struct PageFileCase {
    const char* name;
    bool present;
    // Key used to write the page file; the NotEncrypted case uses an empty key.
    const char16_t* key;
    const char16_t* error;
};
class PageFile : public testing::TestWithParam<PageFileCase> {};

// The error is reported once at start, and the labels show their bare prefixes with no page. Each
// of two later loads then reports it again after changing the caption, leaves memo and labels
// alone, and ends with aq active and q not.
TEST_P(PageFile, EveryLoadReportsItAfterTheCaption) {
    const PageFileCase& c = GetParam();
    Files f = entryFiles();
    if (!c.present) f.pages.reset();
    f.pageKey = QString::fromUtf16(c.key);
    StartedApp s(f);
    TForm2* w = s.main();
    ASSERT_EQ(s.dialogs().errors(), QStringList{QString::fromUtf16(c.error)});
    EXPECT_EQ(w->kx->text(), "《康熙字典》P");
    EXPECT_EQ(w->dzd->text(), "《汉语大字典》P");
    for (int row : {1, 6}) {
        s.dialogs().clear();
        w->Memo1->setPlainText(memo0);
        w->DBGrid1->setCurrentIndex(w->DBGrid1->model()->index(row, 0));
        EXPECT_EQ(s.dialogs().errors(), QStringList{QString::fromUtf16(c.error)});
        EXPECT_EQ(w->GroupBox1->title(), QString(" 汉字：%1 ").arg(f.jet->kangxi[row].zi));
        EXPECT_EQ(w->Memo1->toPlainText(), memo0);
        EXPECT_EQ(w->kx->text(), "《康熙字典》P");
        EXPECT_TRUE(w->aq->active());
        EXPECT_FALSE(w->q->active());
    }
    // Loading never creates a missing page file, and a present one stays.
    EXPECT_EQ(QFile::exists(s.pagePath()), c.present);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PageFile,
    testing::Values(PageFileCase{"Missing", false, u"Kirv2630418Tq", u"Database \"kangxi.dbx\" does not exist."},
                    PageFileCase{"WrongKey", true, u"another key", u"file is encrypted or is not a database."},
                    PageFileCase{"NotEncrypted", true, u"", u"file is encrypted or is not a database."}),
    [](const testing::TestParamInfo<PageFileCase>& i) { return std::string(i.param.name); });

// A page file made by another hand that decrypts with the key but holds a view in place of the
// page table (over a query that never ends): the error box names the file, the entry view goes
// on, and the next load asks again.
TEST(PageFileNotOurs, IsReportedNamingTheFileAtEveryLoad) {
    Files f = entryFiles();
    f.pages.reset();
    // The page file is absent at start and is written only after the window is up, so each later
    // load opens the new file.
    StartedApp s(f);
    TForm2* w = s.main();
    fixtures::writeBytes(s.pagePath(), data::page::encryptImage(data::page::newKey(f.pageKey.toUtf8()),
                                                                kxdata::pageImage("CREATE VIEW kangxi AS WITH RECURSIVE c(x) AS "
                                                                                  "(SELECT 1 UNION ALL SELECT x+1 FROM c) "
                                                                                  "SELECT x AS id, x AS a, x AS b, x AS d FROM c")));
    // Both loads report the error, so an earlier failure is not remembered between loads.
    for (int row : {1, 6}) {
        s.dialogs().clear();
        w->DBGrid1->setCurrentIndex(w->DBGrid1->model()->index(row, 0));
        EXPECT_EQ(s.dialogs().errors(),
                  QStringList{u"Database \"kangxi.dbx\" cannot be read: it holds the view \"kangxi\""_qs});  // ends with a quote: no full stop
        EXPECT_EQ(w->GroupBox1->title(), QString(" 汉字：%1 ").arg(f.jet->kangxi[row].zi));
        EXPECT_FALSE(w->q->active());
    }
}

} // namespace
