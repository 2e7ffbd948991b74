// The introduction: on which occasions the main window's activation puts it into the entry view,
// and where its text comes from.
#include "bs.h"
#include "core/error.h"
#include "kangxi.h"
#include "lookup/intro.h"
#include "platform/dialogs.h"
#include "platform/guard.h"
#include "py.h"
#include "support/windows.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using support::StartedApp;

namespace {

const QString before = QStringLiteral("before");

// Returns the first push button among all of window's descendants whose text equals caption
// exactly, or nullptr when none matches. Callers either assert on the result or click it directly.
QPushButton* buttonCaptioned(QWidget* window, const QString& caption) {
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->text() == caption) return b;
    return nullptr;
}

// Runs body with the program's real message boxes; each is closed with its OK button once it
// has the focus. Returns how many were closed.
int withRealBoxes(const std::function<void()>& body) {
    // setDialogs hands back the recording dialogs it replaces. They are kept here and put back
    // after body, so only boxes shown inside body are real ones.
    platform::Dialogs* recording = platform::setDialogs(nullptr);
    int closed = 0;
    // A modal box runs its own event loop and blocks body until it closes. A timer firing every 5
    // ms is what still gets to run inside that loop and reaches the box from there.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The click waits until the box owns the focus window. That way the focus moves to the box
        // and back, as it would for a user, instead of the box closing before it was ever
        // activated.
        if (box && QGuiApplication::focusWindow() == box->windowHandle()) {
            ++closed;
            box->button(QMessageBox::Ok)->click();
        }
    });
    closer.start(5);
    body();
    // Events queued by the closed boxes are processed while the timer still exists, before the
    // recording dialogs return.
    support::settle();
    platform::setDialogs(recording);
    return closed;
}

// One parameter of the suite: a name used for the test's name and its printout, an action run on a
// started app, and whether that action must leave the built-in introduction in the entry view.
struct Occasion {
    const char* name;
    std::function<void(StartedApp&)> act;
    bool introduced;
};

// gtest finds PrintTo by argument lookup and uses it in failure messages. It prints just the name
// instead of the raw bytes of a struct holding a std::function.
void PrintTo(const Occasion& o, std::ostream* os) { *os << o.name; }

class IntroOccasion : public testing::TestWithParam<Occasion> {};

TEST_P(IntroOccasion, RunsOnlyWhenTheRecordChangesToTheMainWindow) {
    StartedApp s;
    TForm2* w = s.main();
    // Start-up already shows the introduction. The ASSERT ends the case early if that does not
    // hold, since the comparison after act depends on it.
    ASSERT_EQ(w->Memo1->toPlainText(), support::shown(lookup::builtInIntroduction()));   // first showing
    // A marker replaces the introduction, so the introduction can be there afterwards only if act
    // wrote it again.
    w->Memo1->setPlainText(before);
    GetParam().act(s);
    // With introduced false, only inequality is checked: the marker or a loaded character's entry
    // both pass.
    if (GetParam().introduced) EXPECT_EQ(w->Memo1->toPlainText(), support::shown(lookup::builtInIntroduction()));
    else EXPECT_NE(w->Memo1->toPlainText(), support::shown(lookup::builtInIntroduction()));
    // Every occasion must leave no error in the recording dialogs, including the ones that close
    // real boxes.
    EXPECT_TRUE(s.dialogs().errors().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Occasions, IntroOccasion,
    testing::Values(
        Occasion{"SyllablePickHidesTheIndexWindow",
                 [](StartedApp& s) {
                     // Button4 shows the pinyin index fpy and makes it active. Picking a syllable
                     // hides fpy and activation goes back to the main window, which is the change
                     // that introduces.
                     s.main()->Button4Click();
                     ASSERT_EQ(s.app().activeForm(), fpy);
                     QPushButton* yi = buttonCaptioned(fpy, "yi");
                     ASSERT_NE(yi, nullptr);
                     QTest::mouseClick(yi, Qt::LeftButton);
                     EXPECT_FALSE(fpy->isVisible());
                     EXPECT_EQ(s.app().activeForm(), s.main());
                     // The list, the caption and the labels show the first listed character.
                     EXPECT_EQ(s.main()->DBGrid1->model()->rowCount(), 1);
                     // The caption and grid carry the picked character while the entry view holds
                     // the introduction, so loading and introducing both take effect on one pick.
                     EXPECT_EQ(s.main()->GroupBox1->title(), " 汉字：一 ");
                 },
                 true},
        Occasion{"RadicalPickHidesTheIndexWindow",
                 [](StartedApp& s) {
                     // Same pick path as the pinyin case, through the radical index fbs and its
                     // "人" button.
                     s.main()->Button3Click();
                     QPushButton* ren = buttonCaptioned(fbs, "人");
                     ASSERT_NE(ren, nullptr);
                     QTest::mouseClick(ren, Qt::LeftButton);
                     EXPECT_FALSE(fbs->isVisible());
                     EXPECT_EQ(s.main()->GroupBox1->title(), " 汉字：人 ");
                 },
                 true},
        Occasion{"UserClosesTheIndexWindow",
                 [](StartedApp& s) {
                     s.main()->Button3Click();
                     // Closing the index window without a pick still moves activation to the main
                     // window.
                     fbs->close();
                 },
                 true},
        Occasion{"UserActivatesTheMainWindowOverAnIndexWindow",
                 [](StartedApp& s) {
                     s.main()->Button4Click();
                     // Activating the main window is enough even though fpy stays visible behind
                     // it.
                     support::activate(s.main());
                     EXPECT_TRUE(fpy->isVisible());
                 },
                 true},
        Occasion{"ClickIntoTheMainWindowOverAnIndexWindow",
                 [](StartedApp& s) {
                     s.main()->Button4Click();
                     // A plain mouse click into a group box activates the main window just as
                     // support::activate does.
                     QTest::mouseClick(s.main()->GroupBox3, Qt::LeftButton);
                     EXPECT_EQ(s.app().activeForm(), s.main());
                 },
                 true},
        Occasion{"PickInAnIndexWindowBehindTheMainWindow",
                 [](StartedApp& s) {
                     s.main()->Button3Click();
                     support::activate(s.main());
                     // The activation just above has already written the introduction, so the
                     // marker is set again and only the pick that follows is tested.
                     s.main()->Memo1->setPlainText(before);
                     // The click activates fbs first. The pick then hides it, and activation
                     // returns to the main window, so the introduction appears once more.
                     QTest::mouseClick(buttonCaptioned(fbs, "人"), Qt::LeftButton);   // activates it first
                     EXPECT_FALSE(fbs->isVisible());
                     EXPECT_EQ(s.main()->GroupBox1->title(), " 汉字：人 ");
                 },
                 true},
        Occasion{"ClickIntoAnIndexWindowDoesNotIntroduce",
                 [](StartedApp& s) {
                     s.main()->Button3Click();
                     support::activate(s.main());
                     s.main()->Memo1->setPlainText(before);
                     // This moves the record from the main window to fbs, which is not a change to
                     // the main window, so the marker stays.
                     QTest::mouseClick(fbs, Qt::LeftButton);
                     EXPECT_EQ(s.app().activeForm(), fbs);
                 },
                 false},
        Occasion{"IndexWindowShownDoesNotIntroduce", [](StartedApp& s) { s.main()->Button3Click(); }, false},
        Occasion{"ShowingAnOpenIndexWindowAgainOnlyActivatesIt",
                 [](StartedApp& s) {
                     s.main()->Button3Click();
                     // The position is kept so the second click can be shown to neither move nor
                     // recreate the window.
                     const QPoint where = fbs->pos();
                     s.main()->Button3Click();
                     EXPECT_EQ(fbs->pos(), where);
                     EXPECT_EQ(s.app().activeForm(), fbs);
                 },
                 false},
        Occasion{"MessageBoxCloses",
                 [](StartedApp& s) {
                     // open() returns at once, unlike exec(), so the lambda can activate and
                     // accept the box itself.
                     QMessageBox box(QMessageBox::Warning, "Warning", "请输入要查询的内容?", QMessageBox::Ok, s.main());
                     box.open();
                     support::activate(&box);
                     EXPECT_EQ(QGuiApplication::focusWindow(), box.windowHandle());
                     box.accept();
                     // Focus coming back from one of the program's own boxes does not count as a
                     // change to the main window.
                     support::activate(s.main());
                 },
                 false},
        Occasion{"WarningBoxCloses",
                 [](StartedApp& s) {
                     // A query of a single space makes Return raise exactly one real warning box.
                     s.main()->Edit1->setText(" ");
                     support::activate(s.main());
                     EXPECT_EQ(withRealBoxes([&] { QTest::keyClick(s.main()->Edit1, Qt::Key_Return); }), 1);
                     support::activate(s.main());   // a window manager gives the focus back
                 },
                 false},
        Occasion{"ErrorBoxCloses",
                 [](StartedApp& s) {
                     support::activate(s.main());
                     // guard catches the core::Error and shows one real error box for it. That box
                     // is counted and closed like the warning box.
                     EXPECT_EQ(withRealBoxes([] { platform::guard([] { throw core::Error("failed"); }); }), 1);
                     support::activate(s.main());   // a window manager gives the focus back
                 },
                 false},
        Occasion{"ComingBackFromAnotherApplication",
                 [](StartedApp& s) {
                     QWidget elsewhere;   // stands for another application's window
                     elsewhere.show();
                     support::activate(&elsewhere);
                     EXPECT_EQ(QGuiApplication::focusWindow(), elsewhere.windowHandle());
                     elsewhere.hide();
                     // The hide and the loss of focus are processed before the record is checked.
                     support::settle();
                     EXPECT_EQ(s.app().activeForm(), s.main());   // the record outlives the visit
                     // This activation comes back to the window the record already names, so
                     // nothing is introduced.
                     support::activate(s.main());
                 },
                 false},
        Occasion{"ComingBackIntoTheMainWindowWhenAnIndexWindowWasActive",
                 [](StartedApp& s) {
                     // Here the record names fbs when focus leaves for the other window, so coming
                     // back into the main window is a change and introduces.
                     s.main()->Button3Click();
                     QWidget elsewhere;
                     elsewhere.show();
                     support::activate(&elsewhere);
                     EXPECT_EQ(s.app().activeForm(), fbs);
                     // While the other window has the focus the marker is untouched, so the
                     // writing can only come from the activation below.
                     EXPECT_EQ(s.main()->Memo1->toPlainText(), before);
                     support::activate(s.main());
                 },
                 true},
        Occasion{"PickWithBothIndexWindowsShownActivatesTheOtherOne",
                 [](StartedApp& s) {
                     // Both index windows are open with fbs shown last. The pick hides fbs and
                     // activation passes to fpy instead of the main window, so the character's
                     // entry is loaded but no introduction covers it.
                     s.main()->Button4Click();
                     s.main()->Button3Click();
                     QTest::mouseClick(buttonCaptioned(fbs, "人"), Qt::LeftButton);
                     EXPECT_EQ(s.app().activeForm(), fpy);
                     // The entry of the first listed character stays until the main window is activated.
                     EXPECT_TRUE(s.main()->Memo1->toPlainText().startsWith("【汉字】: 人\n"));
                 },
                 false}),
    [](const testing::TestParamInfo<Occasion>& i) { return std::string(i.param.name); });

// Needs its own fixture files. With that character's pages removed, the pick of "he" fails partway
// through loading.
TEST(IntroOccasion, FailingPickLeavesTheIndexWindowShownAndActive) {
    support::Files f;
    std::erase_if(*f.pages, [](const fixtures::PageRow& r) { return r.id == 4; });   // 𠀀 has no pages
    StartedApp s(f);
    s.main()->Memo1->setPlainText(before);
    s.main()->Button4Click();
    QTest::mouseClick(buttonCaptioned(fpy, "he"), Qt::LeftButton);
    // The missing page value surfaces as an empty string in a floating point conversion and is
    // reported once.
    EXPECT_EQ(s.dialogs().errors(), QStringList{"'' is not a valid floating point value."});
    // After the failure fpy stays shown and active, so activation never returns to the main window
    // and the marker survives. The caption still names the character, having been set before the
    // failure.
    EXPECT_TRUE(fpy->isVisible());
    EXPECT_EQ(s.app().activeForm(), fpy);
    EXPECT_EQ(s.main()->GroupBox1->title(), " 汉字：𠀀 ");
    EXPECT_EQ(s.main()->Memo1->toPlainText(), before);
}

// Each test writes, removes or blocks Morvalen.txt in the current folder, then triggers
// activations.
class IntroFile : public testing::Test {
protected:
    // An activation that changes the record to the main window.
    void activateMain() {
        // Showing then hiding fbs moves the record away from the main window and back, so each
        // call reads the file once more.
        s.main()->Button3Click();
        fbs->hide();
    }
    void write(const QString& path, const QByteArray& bytes) { fixtures::writeBytes(path, bytes); }
    QString memo() const { return s.main()->Memo1->toPlainText(); }
    StartedApp s;
};

TEST_F(IntroFile, IsReadAnewAtEachActivation) {
    const QString path = s.currentFolder() + "Morvalen.txt";
    // UTF-8 signature followed by the text. The signature must not appear in the entry view.
    write(path, QByteArray("\xEF\xBB\xBF") + QString("第一行\n第二行").toUtf8());
    activateMain();
    EXPECT_EQ(memo(), "第一行\n第二行");
    // UTF-16 little-endian signature plus the raw units of "改了\r\n": four char16_t, 8 bytes. The
    // CRLF arrives in the entry view as a single "\n".
    write(path, QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(u"改了\r\n"), 8));
    activateMain();
    EXPECT_EQ(memo(), "改了\n");
    // Once the file is gone, the next activation falls back to the built-in text, which shows that
    // nothing read earlier is kept.
    QFile::remove(path);
    activateMain();
    EXPECT_EQ(memo(), support::shown(lookup::builtInIntroduction()));
}

TEST_F(IntroFile, WithoutSignatureIsReadAsGbk) {
    write(s.currentFolder() + "Morvalen.txt", QByteArray("\xBA\xBA\xD7\xD6"));   // 汉字 in GBK
    activateMain();
    EXPECT_EQ(memo(), "汉字");
}

TEST_F(IntroFile, EmptyFileEmptiesTheEntryView) {
    // An existing empty file still takes the place of the built-in text, so the entry view ends up
    // empty.
    write(s.currentFolder() + "Morvalen.txt", QByteArray());
    activateMain();
    EXPECT_EQ(memo(), "");
}

TEST_F(IntroFile, FolderOfThatNameAndFileInTheProgramFolderCountAsNoFile) {
    // Only the current folder is looked in. The copy in the program folder is ignored, and a
    // directory of that name is not taken for the file, so the built-in text stays.
    write(s.programFolder() + "Morvalen.txt", "program folder");
    ASSERT_TRUE(QDir(s.currentFolder()).mkdir("Morvalen.txt"));
    activateMain();
    EXPECT_EQ(memo(), support::shown(lookup::builtInIntroduction()));
}

// A file of that name that can't be read: reported at each activation; the entry view keeps its text.
class UnreadableIntroFile : public IntroFile, public testing::WithParamInterface<const char*> {};

TEST_P(UnreadableIntroFile, IsReportedEachTimeAndTheEntryViewKeepsItsText) {
    const QString path = s.currentFolder() + "Morvalen.txt";
    if (GetParam() == std::string("NoReadPermission")) {
        // Permission bits do not stop the superuser from reading, so the case could not fail the
        // way it is meant to.
        if (geteuid() == 0) GTEST_SKIP() << "file permissions do not bind the superuser";
        write(path, "secret");
        // An empty permission set clears every bit, owner read included.
        QFile::setPermissions(path, QFileDevice::Permissions());
    } else {
        // A named pipe occupies the path: it exists but is not a regular file. mkfifo returns 0 on
        // success.
        ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }
    s.main()->Memo1->setPlainText(before);
    activateMain();
    // Two activations must give two reports, so the failure is reported again each time, not only
    // once.
    activateMain();
    ASSERT_EQ(s.dialogs().errors().size(), 2);
    // Only the first message is checked, and only for the path in native separators.
    EXPECT_TRUE(s.dialogs().errors()[0].contains(QDir::toNativeSeparators(path)));
    // Neither the built-in introduction nor an empty text replaces the marker.
    EXPECT_EQ(memo(), before);
}

// The parameter strings double as the test names.
INSTANTIATE_TEST_SUITE_P(Files, UnreadableIntroFile, testing::Values("NoReadPermission", "Pipe"),
                         [](const testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

} // namespace
