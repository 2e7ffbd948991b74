// The page labels and the footer links hand their addresses to the browser, on the host of the setting.
#include "kangxi.h"
#include "platform/settings.h"
#include "platform/url_opener.h"
#include "support/windows.h"

#include <QAccessible>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

using support::StartedApp;

namespace {

void setHost(const QString& host) {
    // Writes the host into the same INI store that platform::webHost reads. The Links fixture sets
    // it before each case and restores it afterwards.
    QSettings(QSettings::IniFormat, QSettings::UserScope, "Telvarin", "telvarin").setValue("links/host", host);
}

TEST(Settings, HostDefaultAndStoredValue) {
    QSettings s(QSettings::IniFormat, QSettings::UserScope, u"Telvarin"_qs, u"telvarin"_qs);
    // Clearing and syncing first means the store holds no host, so the default is what comes back.
    s.clear();
    s.sync();
    EXPECT_EQ(platform::webHost(), u"www.example.com"_qs);
    s.setValue(u"links/host"_qs, u"dict.example.org"_qs);
    s.sync();
    EXPECT_EQ(platform::webHost(), u"dict.example.org"_qs);
    // Cleared again so later tests start from the default host.
    s.clear();
    s.sync();
}

struct LinkCase {
    const char* name;
    // A pointer to member lets one case pick which of TForm2's labels is clicked.
    platform::LinkLabel* TForm2::*label;
    const char16_t* caption;   // nullptr: as start-up left it
    const char16_t* address;
};

class Links : public testing::TestWithParam<LinkCase> {
protected:
    void SetUp() override { setHost("scan.test"); }
    void TearDown() override { setHost("www.example.com"); }
};

TEST_P(Links, ClickHandsTheAddressToTheBrowserAndChangesNothing) {
    const LinkCase& c = GetParam();
    support::Files f;
    // No page rows, so start-up never writes kx or dzd captions and the initial-caption cases see
    // the designed texts.
    f.pages = std::vector<fixtures::PageRow>{};   // no load ever writes a page label
    StartedApp s(f);
    TForm2* w = s.main();
    platform::LinkLabel* label = w->*c.label;
    if (c.caption) label->setCaption(QString::fromUtf16(c.caption));
    const QString before = label->text();
    // Only boxes raised by the clicks are counted.
    s.dialogs().clear();

    QTest::mouseClick(label, Qt::LeftButton);
    // Two clicks must give two identical addresses, so nothing is remembered or altered between
    // clicks.
    QTest::mouseClick(label, Qt::LeftButton);

    const QString address = QString::fromUtf16(c.address);
    EXPECT_EQ(s.opener().addresses, QStringList({address, address}));
    EXPECT_TRUE(s.dialogs().boxes.empty());
    EXPECT_EQ(label->text(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Labels, Links,
    testing::Values(
        LinkCase{"KangxiPage", &TForm2::kx, u"《康熙字典》P 123", u"http://scan.test/kangxi/pic.php?f=kx&p=123"},
        LinkCase{"DaZidianPage", &TForm2::dzd, u"《汉语大字典》P 4567", u"http://scan.test/kangxi/pic.php?f=dzd&p=4567"},
        LinkCase{"KangxiInitialCaption", &TForm2::kx, nullptr,
                 u"http://scan.test/kangxi/pic.php?f=kx&p=《康熙字典》P"},
        LinkCase{"DaZidianInitialCaption", &TForm2::dzd, nullptr,
                 u"http://scan.test/kangxi/pic.php?f=dzd&p=《汉语大字典》P"},
        LinkCase{"HomeFromLabel2", &TForm2::Label2, nullptr, u"http://scan.test/"},
        LinkCase{"HomeFromLabel3", &TForm2::Label3, nullptr, u"http://scan.test/"}),
    [](const testing::TestParamInfo<LinkCase>& i) { return std::string(i.param.name); });

TEST(Links, PageLabelAfterALoadOpensThatPage) {
    StartedApp s;
    TForm2* w = s.main();
    // The default fixture files load page 75 at start-up.
    ASSERT_EQ(w->kx->text(), "《康熙字典》P 75");
    QTest::mouseClick(w->kx, Qt::LeftButton);
    EXPECT_EQ(s.opener().addresses, QStringList{"http://www.example.com/kangxi/pic.php?f=kx&p=75"});
}

TEST(Links, PressWithoutReleaseOnTheLabelOpensNothing) {
    StartedApp s;
    QTest::mousePress(s.main()->Label2, Qt::LeftButton);
    // The release lands outside the label, so the press never becomes a click.
    QTest::mouseRelease(s.main()->Label2, Qt::LeftButton, {}, QPoint(-5, -5));
    EXPECT_TRUE(s.opener().addresses.isEmpty());
}

TEST(Links, AccessiblePressActionOpensTheLink) {
    StartedApp s;
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(s.main()->Label3);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Link);
    EXPECT_EQ(a->text(QAccessible::Name), "《Morvalen》官网");
    ASSERT_NE(a->actionInterface(), nullptr);
    EXPECT_TRUE(a->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // The accessible press action opens the same address a mouse click would.
    a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(s.opener().addresses, QStringList{"http://www.example.com/"});
}

// The desktop opener hands the address to the desktop's http handler.
class UrlCatcher : public QObject {
    Q_OBJECT
public slots:
    // Called by name through setUrlHandler, so it has to be a slot.
    void handle(const QUrl& url) { urls << url; }

public:
    QList<QUrl> urls;
};

TEST(Links, DesktopOpenerGoesThroughTheDesktopServices) {
    UrlCatcher catcher;
    // Unset afterwards so other tests do not send http addresses here.
    QDesktopServices::setUrlHandler("http", &catcher, "handle");
    platform::DesktopUrlOpener().open("http://scan.test/kangxi/pic.php?f=dzd&p=《汉语大字典》P");
    platform::DesktopUrlOpener().open("http://scan.test/kangxi/pic.php?f=kx&p=12");
    QDesktopServices::unsetUrlHandler("http");
    ASSERT_EQ(catcher.urls.size(), 2);
    EXPECT_EQ(catcher.urls[0].host(), "scan.test");
    EXPECT_EQ(catcher.urls[0].query(QUrl::FullyDecoded), "f=dzd&p=《汉语大字典》P");
    // The browser gets the page text as UTF-8 escapes, as it would make them from the raw address.
    EXPECT_EQ(catcher.urls[0].toString(), "http://scan.test/kangxi/pic.php?f=dzd&p=《汉语大字典》P");
    // toEncoded gives the percent-escaped UTF-8 bytes of the page text.
    EXPECT_EQ(catcher.urls[0].toEncoded(),
              "http://scan.test/kangxi/pic.php?f=dzd&p=%E3%80%8A%E6%B1%89%E8%AF%AD%E5%A4%A7%E5%AD%97%E5%85%B8%E3%80%8BP");
    EXPECT_EQ(catcher.urls[1].toString(), "http://scan.test/kangxi/pic.php?f=kx&p=12");
}

TEST(Links, OpeningThatFailsShowsNoMessageAndChangesNothing) {
    // On other platforms a real browser could start.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) GTEST_SKIP() << "a browser might start";
    StartedApp s;   // the offscreen platform opens no address: every open fails
    TForm2* w = s.main();
    // The recording opener is taken out so clicks reach the real opening path. It is put back
    // before the checks.
    platform::UrlOpener* recording = platform::setUrlOpener(nullptr);
    const QString kx = w->kx->text();
    const QString memo = w->Memo1->toPlainText();
    s.dialogs().clear();
    QTest::mouseClick(w->kx, Qt::LeftButton);
    QTest::mouseClick(w->Label3, Qt::LeftButton);
    platform::setUrlOpener(recording);
    EXPECT_TRUE(s.dialogs().boxes.empty());
    EXPECT_EQ(w->kx->text(), kx);
    EXPECT_EQ(w->Memo1->toPlainText(), memo);
}

} // namespace

#include "test_ui_links.moc"
