// The radical and pinyin index windows: their buttons as built, a pick, a heading click, failures.
#include "bs.h"
#include "jet/jet_writer.h"
#include "kangxi.h"
#include "lookup/index_layout.h"
#include "lookup/intro.h"
#include "lookup/syllables.h"
#include "platform/fonts.h"
#include "platform/guard.h"
#include "platform/style.h"
#include "platform/window_frame.h"
#include "py.h"
#include "support/windows.h"

#include <QBackingStore>
#include <QGroupBox>
#include <QImage>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

using support::Files;
using support::StartedApp;

namespace {

// The window's buttons as its children (made first: a window makes them when it first shows).
QList<QPushButton*> buttonsOf(QWidget* w) {
    if (auto* radicals = qobject_cast<Tfbs*>(w)) radicals->buttons();
    if (auto* syllables = qobject_cast<Tfpy*>(w)) syllables->buttons();
    return w->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
}

// "P 丨 @74,5 30x24" per button, in creation order.
QStringList described(const QList<QPushButton*>& buttons) {
    QStringList out;
    for (QPushButton* b : buttons) {
        const bool heading = !(b->testAttribute(Qt::WA_SetCursor) && b->cursor().shape() == Qt::PointingHandCursor);
        out << QStringLiteral("%1 %2 @%3,%4 %5x%6")
                   .arg(heading ? 'H' : 'P')
                   .arg(b->text())
                   .arg(b->x())
                   .arg(b->y())
                   .arg(b->width())
                   .arg(b->height());
    }
    return out;
}

QStringList described(const std::vector<lookup::IndexButton>& buttons) {
    QStringList out;
    for (const auto& b : buttons)
        out << QStringLiteral("%1 %2 @%3,%4 %5x%6")
                   .arg(b.kind == lookup::IndexButtonKind::Heading ? 'H' : 'P')
                   .arg(b.caption)
                   .arg(b.bounds.x())
                   .arg(b.bounds.y())
                   .arg(b.bounds.width())
                   .arg(b.bounds.height());
    return out;
}

QStringList listed(TForm2* w) {
    QStringList out;
    auto* m = w->DBGrid1->model();
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, 0).data().toString() + QLatin1Char(' ') + m->index(r, 1).data().toString();
    return out;
}

QPushButton* buttonCaptioned(QWidget* w, const QString& caption, bool heading = false) {
    for (QPushButton* b : buttonsOf(w))
        if (b->text() == caption && (b->cursor().shape() != Qt::PointingHandCursor) == heading) return b;
    return nullptr;
}

// Every heading: the window's font at 12 points in red, default cursor; every pick: the window's
// font unchanged and the hand cursor; all with the given parts left to the window style.
void expectLooks(QWidget* window, platform::StyleElements styled) {
    const QFont windowFont = window->font();
    for (QPushButton* b : buttonsOf(window)) {
        SCOPED_TRACE(b->text().toStdString());
        EXPECT_EQ(platform::styleElements(b), styled);
        EXPECT_EQ(b->font().families(), windowFont.families());
        if (b->cursor().shape() == Qt::PointingHandCursor) {
            EXPECT_EQ(b->font().pixelSize(), windowFont.pixelSize());
            EXPECT_NE(b->palette().color(QPalette::ButtonText), QColor(Qt::red));
        } else {
            EXPECT_FALSE(b->testAttribute(Qt::WA_SetCursor));
            EXPECT_EQ(b->font().pointSize(), 12);
            EXPECT_EQ(b->palette().color(QPalette::ButtonText), QColor(255, 0, 0));
        }
    }
}

// Under the window style every caption fits inside its button's frame, unclipped.
void expectCaptionsFit(QWidget* window) {
    for (QPushButton* b : buttonsOf(window)) {
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        const QRect contents = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
        EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()), contents.width()) << b->text().toStdString();
    }
}

// Keyboard focus moves through the buttons in the order they were made.
void expectTabOrderIsCreationOrder(QWidget* window) {
    const auto buttons = buttonsOf(window);
    for (qsizetype i = 0; i + 1 < buttons.size(); ++i) {
        QWidget* next = buttons[i]->nextInFocusChain();
        ASSERT_EQ(next, buttons[i + 1]) << i;
    }
}

// ---- radical window built from table kxbs ---------------------------------------------------

struct RadicalBuild {
    const char* name;
    std::vector<fixtures::RadicalRow> kxbs;
    QStringList expected;
};

void PrintTo(const RadicalBuild& c, std::ostream* os) { *os << c.name; }

class RadicalWindowBuild : public testing::TestWithParam<RadicalBuild> {};

TEST_P(RadicalWindowBuild, MakesTheButtonsOfTheTableInOrder) {
    Files setup;
    setup.jet->kxbs = GetParam().kxbs;
    StartedApp s(setup);
    ASSERT_NE(fbs, nullptr);
    EXPECT_TRUE(s.dialogs().boxes.empty());
    EXPECT_EQ(described(buttonsOf(fbs)), GetParam().expected);
    expectLooks(fbs, 0);
    expectTabOrderIsCreationOrder(fbs);
    EXPECT_TRUE(fbs->q1->active()) << "the radical query stays open";
}

INSTANTIATE_TEST_SUITE_P(
    Tables, RadicalWindowBuild,
    testing::Values(
        RadicalBuild{"SmallFixture", fixtures::smallJet().kxbs,
                     {"H 1 @10,5 30x24", "P 一 @42,5 30x24", "P 丨 @74,5 30x24", "P 丶 @106,5 30x24",
                      "H 2 @10,28 30x24", "P 人 @42,28 30x24"}},
        // Stroke counts are numbers: 10 sorts after 2, and equal counts keep the file's order.
        RadicalBuild{"OrderedByStrokeCount",
                     {{u"十"_qs, 10}, {u"二"_qs, 2}, {u"一"_qs, 1}, {u"人"_qs, 2}},
                     {"H 1 @10,5 30x24", "P 一 @42,5 30x24", "H 2 @10,28 30x24", "P 二 @42,28 30x24",
                      "P 人 @74,28 30x24", "H 10 @10,51 30x24", "P 十 @42,51 30x24"}},
        RadicalBuild{"EmptyTable", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A table of 17 stroke counts: the 14th heading and every later one reads "14+".
TEST(RadicalWindow, SeventeenStrokeCountsGiveThirteenCountedHeadingsAndFour14Plus) {
    Files setup;
    setup.jet->kxbs.clear();
    const int sizes[] = {6, 23, 31, 34, 23, 29, 20, 9, 11, 8, 6, 4, 4, 2, 1, 2, 1};
    lookup::RadicalLayout layout;
    std::vector<lookup::IndexButton> want;
    char16_t radical = u'\u4E00';
    for (int g = 0; g < 17; ++g)
        for (int i = 0; i < sizes[g]; ++i, ++radical) {
            setup.jet->kxbs.push_back({QString(QChar(radical)), g + 1});
            for (auto& b : layout.addRow(QString::number(g + 1), QString(QChar(radical)))) want.push_back(b);
        }
    StartedApp s(setup);
    const QStringList got = described(buttonsOf(fbs));
    EXPECT_EQ(got, described(want));
    ASSERT_EQ(got.size(), 214 + 17);
    expectCaptionsFit(fbs);
    EXPECT_TRUE(got.contains("H 13 @10,401 30x24"));
    EXPECT_TRUE(got.contains("H 14+ @10,424 30x24"));
    EXPECT_EQ(got.filter(QRegularExpression("^H 14\\+ ")).size(), 4);
}

TEST(RadicalWindow, HasItsCaptionSizeAndFontAndStaysHidden) {
    StartedApp s;
    EXPECT_EQ(fbs->windowTitle(), "部首检索");
    EXPECT_EQ(fbs->size(), QSize(701, 461));
    EXPECT_EQ(fbs->font(), platform::tahoma(-11));
    EXPECT_FALSE(fbs->isVisible());
    EXPECT_EQ(fpy->windowTitle(), "拼音检索");
    EXPECT_EQ(fpy->size(), QSize(875, 602));
    EXPECT_EQ(fpy->font(), platform::tahoma(-11));
    EXPECT_FALSE(fpy->isVisible());
}

TEST(RadicalWindow, WithoutTheJetFileItHasNoButtonsAfterItsErrorBox) {
    Files setup;
    setup.jet.reset();
    StartedApp s(setup);
    ASSERT_EQ(s.dialogs().errors().size(), 2);   // the main window's, then this window's
    EXPECT_TRUE(s.dialogs().errors().at(1).contains("kangxi2.dbx"));
    EXPECT_FALSE(fbs->q1->active());
    s.main()->Button3Click();
    EXPECT_TRUE(fbs->isVisible());
    EXPECT_TRUE(buttonsOf(fbs).isEmpty());

    // The file comes back and the main window lists again; the window still gets no buttons.
    fixtures::writeJetFile(s.jetPath(), fixtures::smallJet());
    fbs->hide();
    s.dialogs().clear();
    s.main()->Button2Click();
    EXPECT_TRUE(s.dialogs().boxes.empty());
    EXPECT_EQ(listed(s.main()).size(), 6);
    s.main()->Button3Click();
    EXPECT_TRUE(fbs->isVisible());
    EXPECT_TRUE(buttonsOf(fbs).isEmpty());
}

// A row that can't be read ends the build there; what was made before it stays.
TEST(RadicalWindow, ARowThatCannotBeReadEndsTheBuildKeepingTheButtonsMadeSoFar) {
    Files setup;
    setup.jet.reset();
    StartedApp s(setup);
    s.dialogs().clear();
    // A radical table without its radical column.
    jet::Table kxbs{"kxbs", {{"bhs", jet::ColumnType::Integer}}, {{jet::Cell::of(1)}, {jet::Cell::of(2)}}};
    jet::writeFile(s.jetPath().toStdString(), {kxbs});
    Tfbs w;
    platform::guard([&] { w.FormCreate(); });
    ASSERT_EQ(s.dialogs().errors().size(), 1);
    EXPECT_EQ(s.dialogs().errors().at(0), "Field 'bs' not found.");
    EXPECT_EQ(described(buttonsOf(&w)), QStringList{"H 1 @10,5 30x24"});
}

// ---- pinyin window --------------------------------------------------------------------------

TEST(PinyinWindow, MakesTheSyllableButtonsInOrder) {
    StartedApp s;
    const QStringList got = described(buttonsOf(fpy));
    ASSERT_EQ(got.size(), 433);
    EXPECT_EQ(got, described(lookup::layoutSyllables(lookup::splitSyllables(lookup::syllableList))));
    EXPECT_EQ(got.first(), "H A @10,5 40x20");
    EXPECT_EQ(got.last(), "P zuo @690,571 40x20");
    EXPECT_TRUE(got.contains("P lü @50,247 40x20"));
    expectLooks(fpy, platform::seBorder);
    expectCaptionsFit(fpy);
    expectTabOrderIsCreationOrder(fpy);
}

// The buttons are made after the main window's first paint, in the loop's spare time, with the
// windows still hidden, which are then drawn into the backing store their first showing paints
// into; every button shows with its window.
TEST(IndexWindows, MakeTheirButtonsInTheSpareTimeAfterTheMainWindowIsPainted) {
    support::Files hidden;
    hidden.show = false;
    StartedApp s(hidden);
    support::settle();
    for (QWidget* w : {static_cast<QWidget*>(fbs), static_cast<QWidget*>(fpy)})
        EXPECT_TRUE(w->findChildren<QPushButton*>().isEmpty()) << w->objectName().toStdString();
    s.app().showMainForm();
    EXPECT_TRUE(QTest::qWaitFor([] { return fpy->findChildren<QPushButton*>().size() == 433; }));
    EXPECT_EQ(fbs->findChildren<QPushButton*>().size(), 6);
    EXPECT_FALSE(fpy->isVisible());
    EXPECT_FALSE(fbs->isVisible());
    for (QWidget* w : {static_cast<QWidget*>(fbs), static_cast<QWidget*>(fpy)}) {
        SCOPED_TRACE(w->objectName().toStdString());
        ASSERT_TRUE(QTest::qWaitFor([w] { return w->backingStore() && w->backingStore()->size() == w->size(); }));
        const auto* drawn = dynamic_cast<const QImage*>(w->backingStore()->paintDevice());
        ASSERT_NE(drawn, nullptr);
        EXPECT_EQ(drawn->convertToFormat(QImage::Format_RGB32), w->grab().toImage().convertToFormat(QImage::Format_RGB32));
    }
    s.main()->Button4Click();
    s.main()->Button3Click();
    for (QWidget* w : {static_cast<QWidget*>(fbs), static_cast<QWidget*>(fpy)}) {
        SCOPED_TRACE(w->objectName().toStdString());
        const auto buttons = w->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
        EXPECT_TRUE(std::all_of(buttons.begin(), buttons.end(), [](QPushButton* b) { return b->isVisible(); }));
    }
    EXPECT_EQ(fbs->buttons(), fbs->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly));
}

// Opened before the spare time has made them all, the window makes the rest at once, in order.
TEST(IndexWindows, ShownEarlyMakeTheRestOfTheirButtonsAtOnce) {
    support::Files hidden;
    hidden.show = false;
    StartedApp s(hidden);
    s.app().showMainForm();
    // The radical window's few buttons take one batch; the pinyin window's 433 take eleven.
    ASSERT_TRUE(QTest::qWaitFor([] { return !fbs->findChildren<QPushButton*>().isEmpty(); }));
    const auto early = fpy->findChildren<QPushButton*>().size();
    EXPECT_GT(early, 0);
    EXPECT_LT(early, 433);
    s.main()->Button4Click();
    const auto buttons = fpy->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
    EXPECT_EQ(buttons.size(), 433);
    EXPECT_TRUE(std::all_of(buttons.begin(), buttons.end(), [](QPushButton* b) { return b->isVisible(); }));
    EXPECT_EQ(fpy->buttons(), buttons);
    support::settle();
    EXPECT_EQ(fpy->findChildren<QPushButton*>().size(), 433);   // nothing made twice
}

// ---- picks ------------------------------------------------------------------------------------

struct Pick {
    const char* name;
    bool radical;         // the radical window, else the pinyin window
    const char* caption;
    QStringList listed;   // the main window's list afterwards
};

void PrintTo(const Pick& p, std::ostream* os) { *os << p.name; }

class IndexPick : public testing::TestWithParam<Pick> {
protected:
    static Files setup() {
        Files f;
        f.jet->py.push_back({6, u"人"_qs, u"lü"_qs});   // ü as U+00FC must reach the statement intact
        return f;
    }
    static QWidget* window(const Pick& p) { return p.radical ? static_cast<QWidget*>(fbs) : fpy; }
    static void show(TForm2* w, const Pick& p) { p.radical ? w->Button3Click() : w->Button4Click(); }
};

TEST_P(IndexPick, ListsTheCharactersHidesTheWindowAndTheMainWindowShowsTheIntroduction) {
    const Pick& p = GetParam();
    StartedApp s(setup());
    TForm2* w = s.main();
    show(w, p);
    ASSERT_TRUE(window(p)->isVisible());
    EXPECT_EQ(s.app().activeForm(), window(p));
    w->Memo1->setPlainText("typed");
    const auto before = buttonsOf(window(p));

    QPushButton* b = buttonCaptioned(window(p), QString::fromUtf8(p.caption));
    ASSERT_NE(b, nullptr);
    QTest::mouseClick(b, Qt::LeftButton);
    support::settle();

    EXPECT_TRUE(s.dialogs().boxes.empty());
    EXPECT_EQ(listed(w), p.listed);
    EXPECT_FALSE(window(p)->isVisible());
    EXPECT_EQ(w->DBGrid1->columnWidth(0), 56);
    EXPECT_EQ(w->DBGrid1->columnWidth(1), 70);
    EXPECT_EQ(s.app().activeForm(), w);
    EXPECT_EQ(w->Memo1->toPlainText(), support::shown(lookup::builtInIntroduction()));
    if (!p.listed.isEmpty()) {
        EXPECT_EQ(w->GroupBox1->title(), " 汉字：" + p.listed.first().section(' ', 1) + " ");
    }

    // Shown again: the same buttons in the same places.
    const QStringList places = described(before);
    show(w, p);
    EXPECT_EQ(buttonsOf(window(p)), before);
    EXPECT_EQ(described(buttonsOf(window(p))), places);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, IndexPick,
    testing::Values(Pick{"Radical", true, "丨", {"5 中"}},
                    Pick{"RadicalOfSeveral", true, "一", {"1 一", "2 丁", "3 七", "4 𠀀"}},
                    Pick{"Syllable", false, "zheng", {"2 丁"}},
                    Pick{"SyllableWithUmlaut", false, "lü", {"6 人"}},
                    Pick{"SyllableWithoutCharacters", false, "m", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Parameter: the radical window (true) or the pinyin window.
class IndexWindow : public testing::TestWithParam<bool> {};

TEST_P(IndexWindow, HeadingClickDoesNothing) {
    StartedApp s;
    TForm2* w = s.main();
    QWidget* window = GetParam() ? static_cast<QWidget*>(fbs) : fpy;
    GetParam() ? w->Button3Click() : w->Button4Click();
    const QStringList before = listed(w);
    const QString sql = w->ADOQuery1->sql();
    QPushButton* heading = buttonCaptioned(window, GetParam() ? "1" : "Z", true);
    ASSERT_NE(heading, nullptr);
    QTest::mouseClick(heading, Qt::LeftButton);
    support::settle();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(w->ADOQuery1->sql(), sql);
    EXPECT_EQ(listed(w), before);
    EXPECT_TRUE(s.dialogs().boxes.empty());
}

// The list request fails while it loads the first entry (no page file): the error box shows it,
// the window stays shown and works again once the file is there.
TEST_P(IndexWindow, FailingPickLeavesTheWindowShown) {
    Files setup;
    setup.pages.reset();
    StartedApp s(setup);
    TForm2* w = s.main();
    QWidget* window = GetParam() ? static_cast<QWidget*>(fbs) : fpy;
    const QString caption = GetParam() ? "人" : "ren";
    GetParam() ? w->Button3Click() : w->Button4Click();
    s.dialogs().clear();

    QTest::mouseClick(buttonCaptioned(window, caption), Qt::LeftButton);
    support::settle();
    ASSERT_EQ(s.dialogs().boxes.size(), 1u);
    EXPECT_EQ(s.dialogs().boxes[0].caption, "Telvarin");
    EXPECT_EQ(s.dialogs().boxes[0].text, "Database \"kangxi.dbx\" does not exist.");
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(listed(w), QStringList{"6 人"});

    fixtures::writePageFile(s.pagePath(), fixtures::smallPages(), Files().pageKey);
    s.dialogs().clear();
    QTest::mouseClick(buttonCaptioned(window, caption), Qt::LeftButton);
    support::settle();
    EXPECT_TRUE(s.dialogs().boxes.empty());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(s.app().activeForm(), w);
}

// Centred over the main window the first time (kept on the screen); afterwards where it was left.
TEST_P(IndexWindow, CentredOverTheMainWindowAtTheFirstShowingOnly) {
    StartedApp s;
    TForm2* w = s.main();
    QWidget* window = GetParam() ? static_cast<QWidget*>(fbs) : fpy;
    GetParam() ? w->Button3Click() : w->Button4Click();
    const QRect outer = window->frameGeometry();
    EXPECT_EQ(outer.topLeft(), platform::centredFrameTopLeft(w->frameGeometry(), outer.size(),
                                                             QGuiApplication::primaryScreen()->availableVirtualGeometry()));
    window->move(window->pos() + QPoint(37, 23));
    const QPoint moved = window->pos();
    window->close();
    EXPECT_FALSE(window->isVisible());
    GetParam() ? w->Button3Click() : w->Button4Click();
    EXPECT_EQ(window->pos(), moved);
}

INSTANTIATE_TEST_SUITE_P(Windows, IndexWindow, testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Radical" : "Pinyin"; });

} // namespace
