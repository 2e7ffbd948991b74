// Start-up: the windows in order, the texts set on creation, the list, and each database missing.
#include "bs.h"
#include "core/error.h"
#include "kangxi.h"
#include "lookup/intro.h"
#include "platform/application.h"
#include "platform/guard.h"
#include "platform/style.h"
#include "py.h"
#include "support/windows.h"

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using support::Files;
using support::StartedApp;

namespace {

int listRows(TForm2* w) { return w->DBGrid1->model()->rowCount(); }

TEST(StartUp, CleanStartListsEveryCharacterAndShowsTheIntroduction) {
    StartedApp s;
    TForm2* w = s.main();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(fpy, nullptr);
    ASSERT_NE(fbs, nullptr);
    const std::vector<platform::Form*> order = {w, fpy, fbs};
    EXPECT_EQ(s.app().forms(), order);
    EXPECT_EQ(s.app().mainForm(), w);
    EXPECT_TRUE(s.dialogs().boxes.empty());
    EXPECT_EQ(s.app().title(), "Telvarin");
    EXPECT_EQ(w->windowTitle(), "Morvalen之《Telvarin》");
    EXPECT_EQ(w->Label3->text(), "《Morvalen》官网");
    EXPECT_EQ(w->Label2->text(), "《Morvalen》其他作品");
    EXPECT_TRUE(w->Label2->isVisible());
    EXPECT_TRUE(w->Label3->isVisible());

    EXPECT_EQ(listRows(w), int(fixtures::smallJet().kangxi.size()));
    EXPECT_EQ(w->ADOQuery1->currentRow(), 0);
    EXPECT_EQ(w->DBGrid1->model()->headerData(0, Qt::Horizontal).toString(), "ID");
    EXPECT_EQ(w->DBGrid1->model()->headerData(1, Qt::Horizontal).toString(), "汉字");
    EXPECT_EQ(w->DBGrid1->columnWidth(0), 56);
    EXPECT_EQ(w->DBGrid1->columnWidth(1), 70);
    // The first entry was loaded during creation; the activation then put the introduction in.
    EXPECT_EQ(w->GroupBox1->title(), " 汉字：一 ");
    EXPECT_EQ(w->kx->text(), "《康熙字典》P 75");
    EXPECT_EQ(w->Memo1->toPlainText(), support::shown(lookup::builtInIntroduction()));
    EXPECT_EQ(s.app().activeForm(), w);
    EXPECT_FALSE(fpy->isVisible());
    EXPECT_FALSE(fbs->isVisible());
}

// Rows as an Access user's edits leave them (moved by an update, deleted) list and show like any
// other: in a file our writer made, and in one Jackcess made and edited.
TEST(StartUp, MovedAndDeletedRowsListAndShowLikeAnyOther) {
    Files written;
    const fixtures::JetData d = fixtures::smallJet();
    written.jet->kangxiMoved = {0, 3};
    std::vector<jet::Table> extra = kxdata::jetTables({{99, u"丙"_qs, u"4E19"_qs, u"bǐng"_qs, {}, {}, u"一"_qs}}, {}, {});
    written.jet->kangxiDeleted = {{2, {extra[0].rows[0]}}};
    Files jackcess;
    jackcess.jetFile = QStringLiteral(TELVARIN_SOURCE_DIR "/tests/data/jackcess/edited.mdb");
    QFile tsv(QStringLiteral(TELVARIN_SOURCE_DIR "/tests/data/jackcess/edited.kangxi.tsv"));
    ASSERT_TRUE(tsv.open(QIODevice::ReadOnly));
    const int jackcessRows = int(tsv.readAll().count('\n')) - 1;

    for (const auto& [setup, rows] : {std::pair{written, int(d.kangxi.size())}, std::pair{jackcess, jackcessRows}}) {
        StartedApp s(setup);
        TForm2* w = s.main();
        EXPECT_TRUE(s.dialogs().boxes.empty());
        EXPECT_EQ(listRows(w), rows);
        EXPECT_EQ(w->DBGrid1->model()->index(0, 1).data().toString(), "一");  // moved in both files
        EXPECT_EQ(w->GroupBox1->title(), " 汉字：一 ");
        EXPECT_EQ(w->kx->text(), "《康熙字典》P 75");
    }
}

TEST(StartUp, FirstEntryIsLoadedBeforeTheWindowIsShown) {
    Files setup;
    setup.show = false;
    StartedApp s(setup);
    EXPECT_FALSE(s.main()->isVisible());
    EXPECT_TRUE(s.main()->Memo1->toPlainText().startsWith("【汉字】: 一\n"));
}

TEST(StartUp, WithoutTheJetFileBothCreationsReportItAndTheWindowsStillOpen) {
    Files setup;
    setup.jet.reset();
    StartedApp s(setup);
    TForm2* w = s.main();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(s.dialogs().boxes.size(), 2u);   // the main window's and the radical window's
    for (const support::Box& b : s.dialogs().boxes) {
        EXPECT_EQ(b.kind, "error");
        EXPECT_EQ(b.caption, "Telvarin");
        EXPECT_TRUE(b.text.contains("kangxi2.dbx")) << b.text.toStdString();
    }
    EXPECT_EQ(listRows(w), 0);
    EXPECT_EQ(w->GroupBox1->title(), " Telvarin ");
    EXPECT_EQ(w->kx->text(), "《康熙字典》P");
    EXPECT_EQ(w->dzd->text(), "《汉语大字典》P");
    EXPECT_FALSE(w->c1->connected());
    EXPECT_EQ(w->Memo1->toPlainText(), support::shown(lookup::builtInIntroduction()));
    EXPECT_TRUE(fbs->buttons().isEmpty());

    // Every later list request tries again: first the error again, then, with the file in place, the list.
    s.dialogs().clear();
    w->Button2->click();
    EXPECT_EQ(s.dialogs().errors().size(), 1);
    EXPECT_EQ(listRows(w), 0);
    fixtures::writeJetFile(s.jetPath(), fixtures::smallJet());
    s.dialogs().clear();
    w->Button2->click();
    EXPECT_TRUE(s.dialogs().boxes.empty());
    EXPECT_EQ(listRows(w), int(fixtures::smallJet().kangxi.size()));
    EXPECT_EQ(w->GroupBox1->title(), " 汉字：一 ");
    EXPECT_EQ(w->DBGrid1->columnWidth(0), 56);
    // The radical window keeps having no buttons for the rest of the run.
    EXPECT_TRUE(fbs->buttons().isEmpty());
}

TEST(StartUp, WithoutThePageFileOneBoxNamesItAndTheListIsFilled) {
    Files setup;
    setup.pages.reset();
    StartedApp s(setup);
    TForm2* w = s.main();
    ASSERT_EQ(s.dialogs().boxes.size(), 1u);
    EXPECT_EQ(s.dialogs().boxes[0].caption, "Telvarin");
    EXPECT_EQ(s.dialogs().boxes[0].text, "Database \"kangxi.dbx\" does not exist.");
    EXPECT_EQ(listRows(w), int(fixtures::smallJet().kangxi.size()));
    // The failed first load stopped the list routine before the widths.
    EXPECT_EQ(w->DBGrid1->columnWidth(0), platform::DbGrid::defaultColumnWidth);
    EXPECT_EQ(w->DBGrid1->columnWidth(1), platform::DbGrid::defaultColumnWidth);
    EXPECT_EQ(w->GroupBox1->title(), " 汉字：一 ");
    EXPECT_FALSE(QFile::exists(s.pagePath()));
    // The radical window was built all the same.
    EXPECT_FALSE(fbs->buttons().isEmpty());
}

TEST(StartUp, JetFileComesFromTheProgramFolderAndPageFileFromTheCurrentFolder) {
    Files setup;
    StartedApp s(setup);
    EXPECT_NE(s.programFolder(), s.currentFolder());
    EXPECT_EQ(s.main()->ADOConnection1->dataSource(), s.jetPath());
    EXPECT_EQ(s.main()->c1->database(), "kangxi.dbx");
    EXPECT_FALSE(QFile::exists(s.programFolder() + "kangxi.dbx"));
    EXPECT_TRUE(s.dialogs().boxes.empty());
}

TEST(StartUp, EmptyCharacterTableListsNothingAndLeavesThePageFileClosed) {
    Files setup;
    setup.jet->kangxi.clear();
    setup.pages.reset();   // an entry load would report the missing file
    StartedApp s(setup);
    EXPECT_TRUE(s.dialogs().boxes.empty());
    EXPECT_EQ(listRows(s.main()), 0);
    EXPECT_FALSE(s.main()->c1->connected());
    EXPECT_EQ(s.main()->DBGrid1->columnWidth(0), 56);
}

TEST(StartUp, ClosingTheMainWindowEndsTheLoopWithCodeZeroAlsoWithAnIndexWindowShown) {
    StartedApp s(Files{.show = false});
    QTimer::singleShot(0, [] {
        Form2->Button4Click();
        Form2->close();
    });
    EXPECT_EQ(s.app().run(), 0);
}

TEST(StartUp, ClosingAnIndexWindowOnlyHidesIt) {
    StartedApp s;
    s.main()->Button3Click();
    ASSERT_TRUE(fbs->isVisible());
    fbs->close();
    EXPECT_FALSE(fbs->isVisible());
    EXPECT_NE(fbs, nullptr);
    EXPECT_TRUE(s.main()->isVisible());
}

TEST(StartUp, MinimizingTheMainWindowTakesTheShownIndexWindowsAlong) {
    StartedApp s;
    s.main()->Button4Click();
    s.main()->showMinimized();
    support::settle();
    EXPECT_TRUE(fpy->isMinimized());
    EXPECT_FALSE(fbs->isVisible());   // hidden windows stay hidden
    s.main()->showNormal();
    support::settle();
    EXPECT_FALSE(fpy->isMinimized());
    EXPECT_TRUE(fpy->isVisible());
}

// Windows made only to watch the creation rules.
struct FailingCreate;
FailingCreate* failingCreate = nullptr;
struct FailingCreate : platform::Form {
    FailingCreate() {
        connect(this, &Form::created, this, platform::guarded([this] {
            created = true;
            referenceSet = failingCreate == this;
            throw core::Error(QStringLiteral("creation failed"));
        }));
    }
    bool created = false;
    bool referenceSet = false;
};
struct FailingConstructor : platform::Form {
    FailingConstructor() { throw core::Error(QStringLiteral("no components")); }
};
FailingConstructor* failingConstructor = nullptr;

TEST(StartUp, CreationHandlerErrorIsShownAndTheWindowIsStillMade) {
    support::RecordingDialogs boxes;
    platform::Application app;
    app.setTitle("Telvarin");
    app.createForm(failingCreate);
    ASSERT_NE(failingCreate, nullptr);
    EXPECT_TRUE(failingCreate->created);
    EXPECT_TRUE(failingCreate->referenceSet);   // the reference is there before the handler runs
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, "Telvarin");
    EXPECT_EQ(boxes.boxes[0].text, "creation failed.");
    EXPECT_EQ(app.mainForm(), failingCreate);
}

TEST(StartUp, ConstructorErrorResetsTheReferenceAndPassesOn) {
    support::RecordingDialogs boxes;
    platform::Application app;
    failingConstructor = reinterpret_cast<FailingConstructor*>(&boxes);   // any stale value
    EXPECT_THROW(app.createForm(failingConstructor), core::Error);
    EXPECT_EQ(failingConstructor, nullptr);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST(StartUp, FreeingTheWindowsResetsTheReferencesLastCreatedFirst) {
    {
        StartedApp s;
        EXPECT_NE(Form2, nullptr);
    }
    EXPECT_EQ(Form2, nullptr);
    EXPECT_EQ(fpy, nullptr);
    EXPECT_EQ(fbs, nullptr);
}

// The default error box's text: a full stop after a last character that comes after ".".
struct FullStopCase {
    const char* name;
    const char16_t* message;
    const char16_t* shown;
};
class ErrorBoxText : public testing::TestWithParam<FullStopCase> {};
TEST_P(ErrorBoxText, AppendsAFullStopOnlyAfterCharactersBeyondIt) {
    EXPECT_EQ(platform::errorBoxText(QString::fromUtf16(GetParam().message)), QString::fromUtf16(GetParam().shown));
}
INSTANTIATE_TEST_SUITE_P(
    Messages, ErrorBoxText,
    testing::Values(FullStopCase{"Letter", u"Database \"kangxi.dbx\" does not exist", u"Database \"kangxi.dbx\" does not exist."},
                    FullStopCase{"FullStop", u"ends with a stop.", u"ends with a stop."},
                    FullStopCase{"Quote", u"'' is not a valid floating point value", u"'' is not a valid floating point value."},
                    FullStopCase{"Parenthesis", u"near \"b\": syntax error (1)", u"near \"b\": syntax error (1)"},
                    FullStopCase{"Dash", u"dash -", u"dash -"},
                    FullStopCase{"Slash", u"slash /", u"slash /."},
                    FullStopCase{"Digit", u"digit 7", u"digit 7."},
                    FullStopCase{"ChineseCharacter", u"汉", u"汉."},
                    FullStopCase{"Empty", u"", u""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StartUp, GuardShowsEveryKindOfEscapingException) {
    support::RecordingDialogs boxes;
    EXPECT_FALSE(platform::guard([] { throw std::runtime_error("plain"); }));
    EXPECT_FALSE(platform::guard([] { throw 42; }));
    EXPECT_TRUE(platform::guard([] {}));
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].text, "plain.");
    EXPECT_EQ(boxes.boxes[0].kind, "error");
}

TEST(Style, StoredStyleIsFoundByItsOwnNameWhateverTheCase) {
    support::RecordingDialogs boxes;
    EXPECT_TRUE(platform::StyleManager::styleNames().contains("Cyan Dusk"));
    EXPECT_TRUE(platform::StyleManager::trySetStyle("cyan DUSK", true));
    EXPECT_EQ(platform::StyleManager::activeStyle(), "Cyan Dusk");
    EXPECT_FALSE(qApp->styleSheet().isEmpty());
    // The resource name is not a style name.
    EXPECT_FALSE(platform::StyleManager::trySetStyle("CYANDUSK", false));
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST(Style, MissingStyleShowsTheNotFoundBoxOnlyWhenAsked) {
    support::RecordingDialogs boxes;
    ASSERT_TRUE(platform::StyleManager::trySetStyle("Cyan Dusk", true));
    EXPECT_FALSE(platform::StyleManager::trySetStyle("Amber Noon", true));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].kind, "style");
    EXPECT_EQ(boxes.boxes[0].text, "Style 'Amber Noon' not found");
    EXPECT_FALSE(platform::StyleManager::trySetStyle("Amber Noon", false));
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(platform::StyleManager::activeStyle(), "Cyan Dusk");   // the style in use stays
}

} // namespace
