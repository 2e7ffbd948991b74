// The main window's layout, texts, fonts, hints, cursors and focus order.
#include "bs.h"
#include "kangxi.h"
#include "py.h"
#include "platform/style.h"
#include "support/main_layout_rects.h"
#include "support/windows.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

using support::StartedApp;

namespace {

// The order here must match support::layoutNames and the rects of layoutFor, since expectLaidOut
// pairs them by index.
std::vector<QRect> widgetRects(TForm2* w) {
    return {w->GroupBox1->geometry(), w->kx->geometry(),      w->dzd->geometry(),     w->Memo1->geometry(),
            w->GroupBox2->geometry(), w->DBGrid1->geometry(), w->GroupBox3->geometry(), w->Label1->geometry(),
            w->Edit1->geometry(),     w->Button2->geometry(), w->Button1->geometry(), w->Button3->geometry(),
            w->Button4->geometry(),   w->Panel1->geometry(),  w->Label2->geometry(),  w->Label3->geometry()};
}

void expectLaidOut(TForm2* w) {
    // layoutFor computes the designed rectangles for a given size. Comparing them with the live
    // widgets shows the window applies that same computation at its current size.
    const auto want = support::rects(w->layoutFor(w->size()));
    const auto got = widgetRects(w);
    // Each failure is tagged with the widget's name from layoutNames.
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], want[i]) << support::layoutNames[i];
}

TEST(MainWindow, NormalMaximizedAndRestoredLayoutsOnTheRealWidgets) {
    StartedApp s;
    TForm2* w = s.main();
    EXPECT_EQ(w->size(), QSize(763, 514));
    EXPECT_EQ(w->minimumSize(), QSize(763, 514));
    // The maximize button is offered even though the normal state has a fixed size.
    EXPECT_TRUE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    expectLaidOut(w);
    // No sizing edge: a resize in the normal state goes back to the normal size.
    w->resize(900, 600);
    support::settle();
    // The resize is undone after events settle, and the layout matches the normal size again.
    EXPECT_EQ(w->size(), QSize(763, 514));
    expectLaidOut(w);
    EXPECT_EQ(w->GroupBox1->geometry(), QRect(199, 67, 552, 421));
    EXPECT_EQ(w->Panel1->geometry(), QRect(0, 489, 763, 25));

    w->showMaximized();
    support::settle();
    const QSize big = w->size();
    ASSERT_GT(big.width(), 763);
    ASSERT_GT(big.height(), 514);
    expectLaidOut(w);
    // When maximized, Memo1 grows by both deltas, kx moves down by dH only, and Label2 moves right
    // by dW only. For a 1280×800 maximized size, dW is 517 and dH is 286, so Memo1 becomes
    // 1048×643.
    const int dW = big.width() - 763, dH = big.height() - 514;
    EXPECT_EQ(w->Memo1->geometry(), QRect(8, 20, 531 + dW, 357 + dH));
    EXPECT_EQ(w->kx->geometry(), QRect(300, 386 + dH, 241, 32));
    EXPECT_EQ(w->Label2->pos(), QPoint(622 + dW, 5));

    w->showNormal();
    support::settle();
    // Restoring gives back the exact normal size and the normal rectangles.
    EXPECT_EQ(w->size(), QSize(763, 514));
    expectLaidOut(w);
    EXPECT_EQ(w->Memo1->geometry(), QRect(8, 20, 531, 357));
}

TEST(MainWindow, CentredOnTheDesktopAtTheFirstShowing) {
    StartedApp s;
    // virtualGeometry spans every screen of the virtual desktop, not only the primary one.
    const QRect desk = QGuiApplication::primaryScreen()->virtualGeometry();
    const QRect outer = s.main()->frameGeometry();
    // The left edge is the desktop's centre minus half the frame width, clamped so it never falls
    // left of the desktop. On a 1920-wide desktop at 0 with a 779-wide frame, that is 960 − 389 =
    // 571.
    EXPECT_EQ(outer.left(), std::max(desk.left(), desk.left() + desk.width() / 2 - outer.width() / 2));
    EXPECT_EQ(outer.top(), std::max(desk.top(), desk.top() + desk.height() / 2 - outer.height() / 2));
}

TEST(MainWindow, TextsAsDesigned) {
    StartedApp s;
    TForm2* w = s.main();
    EXPECT_EQ(w->GroupBox2->title(), "检索结果");
    EXPECT_EQ(w->GroupBox3->title(), "汉字检索");
    EXPECT_EQ(w->Label1->text(), "请输入汉字:");
    EXPECT_EQ(w->Button1->text(), "查找汉字");
    EXPECT_EQ(w->Button2->text(), "刷新列表");
    EXPECT_EQ(w->Button3->text(), "部首检索");
    EXPECT_EQ(w->Button4->text(), "拼音检索");
    EXPECT_EQ(w->Edit1->text(), "");
    const QString longText(40000, QChar(u'丁'));  // beyond Qt's default cap of 32767
    w->Edit1->setText(longText);
    // All 40000 characters come back, so the edit's maximum length is above that default cap.
    EXPECT_EQ(w->Edit1->text(), longText);
    w->Edit1->clear();
}

TEST(MainWindow, ControlsBeforeCreationCarryTheirDesignTexts) {
    support::RecordingDialogs boxes;
    TForm2 w;   // components made, creation handler not run
    EXPECT_EQ(w.windowTitle(), "Telvarin");
    EXPECT_EQ(w.GroupBox1->title(), " Telvarin ");
    EXPECT_EQ(w.Memo1->toPlainText(), "Memo1");
    EXPECT_EQ(w.kx->text(), "《康熙字典》P");
    EXPECT_EQ(w.dzd->text(), "《汉语大字典》P");
    // Neither connection is open before the creation handler runs.
    EXPECT_FALSE(w.ADOConnection1->connected());
    EXPECT_FALSE(w.c1->connected());
}

TEST(MainWindow, FontsNameTheirFamiliesAndHeights) {
    StartedApp s;
    TForm2* w = s.main();
    // Every checked font lists exactly these families in this order, and sizes are compared in
    // pixels, not points.
    const QStringList families = {"WenQuanYi Micro Hei", "HanaMinA", "HanaMinB"};
    struct F {
        QWidget* widget;
        int pixels;   // character height
    };
    // The form itself uses 11 pixels, the footer links 12, and the text controls and buttons 16.
    for (const F& f : {F{w, 11}, F{w->Memo1, 16}, F{w->DBGrid1, 16}, F{w->Edit1, 16}, F{w->Label1, 16},
                       F{w->Button1, 16}, F{w->Label2, 12}, F{w->Label3, 12}}) {
        EXPECT_EQ(f.widget->font().families(), families) << f.widget->objectName().toStdString();
        EXPECT_EQ(f.widget->font().pixelSize(), f.pixels) << f.widget->objectName().toStdString();
    }
    // The page labels' height is a cell height: the whole line fits 25 pixels.
    for (QWidget* l : {static_cast<QWidget*>(w->kx), static_cast<QWidget*>(w->dzd)}) {
        const QFontMetrics m(l->font());
        EXPECT_LE(m.height(), 25);
        EXPECT_GE(m.height(), 22);
    }
    // Extension B and beyond render from the named families, not from whatever fallback finds.
    EXPECT_TRUE(QFontMetrics(w->Memo1->font()).inFontUcs4(0x20000));
    // One code point from Extension B and one beyond it must be in the fonts these widgets name.
    EXPECT_TRUE(QFontMetrics(w->DBGrid1->font()).inFontUcs4(0x2A700));
}

TEST(MainWindow, HintsOnlyOnTheSearchControlsAndHandsOnlyOnTheLinks) {
    StartedApp s;
    TForm2* w = s.main();
    EXPECT_EQ(w->Label1->toolTip(), "支持Unicode和汉字检索");
    EXPECT_EQ(w->Button1->toolTip(), "支持Unicode和汉字检索");
    EXPECT_EQ(w->Edit1->toolTip(), "请输入Unicode或汉字，支持Unicode检索");
    const QList<QWidget*> hinted = {w->Label1, w->Button1, w->Edit1};
    const QList<QWidget*> hands = {w->kx, w->dzd, w->Label2, w->Label3};
    // Walks every descendant. A tooltip on anything outside the three hinted controls fails, and a
    // hand cursor must appear exactly on the four links.
    for (QWidget* c : w->findChildren<QWidget*>()) {
        if (!hinted.contains(c)) {
            EXPECT_TRUE(c->toolTip().isEmpty()) << c->objectName().toStdString();
        }
        // Without WA_SetCursor, cursor() reports an inherited cursor, so only a hand cursor set on
        // the widget itself counts.
        const bool hand = c->testAttribute(Qt::WA_SetCursor) && c->cursor().shape() == Qt::PointingHandCursor;
        EXPECT_EQ(hand, hands.contains(c)) << c->objectName().toStdString();
    }
}

TEST(MainWindow, LinksKeepTheirOwnColoursOutsideTheStyle) {
    StartedApp s;
    TForm2* w = s.main();
    for (QWidget* l : {static_cast<QWidget*>(w->kx), static_cast<QWidget*>(w->dzd), static_cast<QWidget*>(w->Label2),
                       static_cast<QWidget*>(w->Label3)})
        EXPECT_EQ(platform::styleElements(l), 0) << l->objectName().toStdString();
    EXPECT_EQ(platform::styleElements(w->Memo1), platform::allStyleElements);
    EXPECT_EQ(w->kx->palette().color(QPalette::WindowText), QColor(0x80, 0, 0));
    EXPECT_EQ(w->Label2->palette().color(QPalette::WindowText), QColor(0, 0, 0x80));
    EXPECT_EQ(w->Label3->palette().color(QPalette::WindowText), QColor(0x80, 0, 0));
}

TEST(MainWindow, PageLabelsKeepTheirBoxesAndFooterLinksSizeToTheirTexts) {
    StartedApp s;
    TForm2* w = s.main();
    // The caption is much longer than the label. The box stays 241×32 with no wrapping, so the
    // layout never changes with the text.
    w->kx->setCaption("《康熙字典》P 1234567890123456789012345");
    EXPECT_EQ(w->kx->size(), QSize(241, 32));
    EXPECT_FALSE(w->kx->wordWrap());
    // The footer links, unlike the page labels, take their size hint.
    EXPECT_EQ(w->Label2->size(), w->Label2->sizeHint());
    EXPECT_EQ(w->Label3->size(), w->Label3->sizeHint());
    EXPECT_LE(w->Label2->geometry().right(), w->Panel1->width());
    // Label2 stays within the footer panel, and Label1 ends before the edit begins.
    EXPECT_LE(w->Label1->geometry().right(), w->Edit1->x());
}

TEST(MainWindow, FocusStartsInTheEntryViewAndTabWalksTheDesignedOrder) {
    StartedApp s;
    TForm2* w = s.main();
    support::activate(w);
    ASSERT_EQ(QApplication::focusWidget(), w->Memo1);
    // From Memo1, Tab visits these in order and wraps back to Memo1.
    const QList<QWidget*> order = {w->DBGrid1, w->Edit1, w->Button2, w->Button1, w->Button3, w->Button4, w->Memo1};
    for (QWidget* next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }
    // Backtab starts from Memo1 at index size − 2, so Button4 comes first, and it walks back to
    // DBGrid1.
    for (int i = order.size() - 2; i >= 0; --i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        EXPECT_EQ(QApplication::focusWidget(), order[i]) << order[i]->objectName().toStdString();
    }
}

TEST(MainWindow, EntryViewWrapsScrollsVerticallyAndCanBeTypedIn) {
    StartedApp s;
    TForm2* w = s.main();
    EXPECT_EQ(w->Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(w->Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(w->Memo1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_FALSE(w->Memo1->isReadOnly());
    // Tab moves the focus instead of inserting a tab character, which the focus-order test relies
    // on.
    EXPECT_TRUE(w->Memo1->tabChangesFocus());
}

// The index buttons: one window each, shown where it was, a minimized one left minimized.
struct IndexButtonCase {
    const char* name;
    // true selects Button3 with fbs, false selects Button4 with fpy.
    bool radical;
};
class IndexButton : public testing::TestWithParam<IndexButtonCase> {};

TEST_P(IndexButton, ShowsItsWindowOnceWhereItWasAndLeavesAMinimizedOneMinimized) {
    StartedApp s;
    TForm2* w = s.main();
    QPushButton* button = GetParam().radical ? w->Button3 : w->Button4;
    platform::Form* index = GetParam().radical ? static_cast<platform::Form*>(fbs) : static_cast<platform::Form*>(fpy);
    // The top-level count is compared later to show that the second click creates no new window.
    const auto windowsBefore = QApplication::topLevelWidgets().size();
    button->click();
    support::settle();
    ASSERT_TRUE(index->isVisible());
    EXPECT_EQ(s.app().activeForm(), index);
    // The window is moved off where it first appeared, so an unchanged position after the second
    // click shows the button did not place it again.
    index->move(index->pos() + QPoint(40, 30));
    const QPoint placed = index->pos();

    // Behind the main window: the button brings it back to the front, at its place.
    support::activate(w);
    ASSERT_EQ(s.app().activeForm(), w);
    button->click();
    support::settle();
    EXPECT_EQ(s.app().activeForm(), index);
    EXPECT_EQ(index->pos(), placed);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windowsBefore);

    index->showMinimized();
    support::settle();
    button->click();
    support::settle();
    // A minimized index window stays minimized but counts as visible after the button.
    EXPECT_TRUE(index->isMinimized());
    EXPECT_TRUE(index->isVisible());
    EXPECT_TRUE(s.dialogs().boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Buttons, IndexButton,
                         testing::Values(IndexButtonCase{"Radical", true}, IndexButtonCase{"Pinyin", false}),
                         [](const testing::TestParamInfo<IndexButtonCase>& i) { return std::string(i.param.name); });

} // namespace
