#include "lookup/links.h"

#include <gtest/gtest.h>

namespace {

const QString host = QStringLiteral("example.test");

TEST(Links, PageAddressesCutEveryPrefixAndNothingElse) {
    struct Case {
        QString (*address)(const QString&, const QString&);
        const char16_t* caption;
        const char16_t* expected;
    };
    const Case cases[] = {
        {lookup::kangxiPageAddress, u"《康熙字典》P 123", u"http://example.test/kangxi/pic.php?f=kx&p=123"},
        {lookup::daZidianPageAddress, u"《汉语大字典》P 4567", u"http://example.test/kangxi/pic.php?f=dzd&p=4567"},
        // Initial captions lack the final blank: the whole caption becomes the page.
        {lookup::kangxiPageAddress, u"《康熙字典》P", u"http://example.test/kangxi/pic.php?f=kx&p=《康熙字典》P"},
        {lookup::daZidianPageAddress, u"《汉语大字典》P", u"http://example.test/kangxi/pic.php?f=dzd&p=《汉语大字典》P"},
        {lookup::kangxiPageAddress, u"《康熙字典》P 《康熙字典》P 12", u"http://example.test/kangxi/pic.php?f=kx&p=12"},
        // Removal is one pass: what meets after a cut is not cut again.
        {lookup::kangxiPageAddress, u"《康熙字典》《康熙字典》P P 7", u"http://example.test/kangxi/pic.php?f=kx&p=《康熙字典》P 7"},
        // Case and the other dictionary's prefix are left alone; blanks are not trimmed.
        {lookup::kangxiPageAddress, u"《康熙字典》p 9", u"http://example.test/kangxi/pic.php?f=kx&p=《康熙字典》p 9"},
        {lookup::kangxiPageAddress, u"《汉语大字典》P 9", u"http://example.test/kangxi/pic.php?f=kx&p=《汉语大字典》P 9"},
        {lookup::daZidianPageAddress, u" 《汉语大字典》P 9 ", u"http://example.test/kangxi/pic.php?f=dzd&p= 9 "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.address(host, QString::fromUtf16(c.caption)), QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.caption).toStdString();
}

TEST(Links, HomeIsTheHostsRoot) {
    EXPECT_EQ(lookup::homeAddress(host), QStringLiteral("http://example.test/"));
}

TEST(Links, PrefixesEndInOneBlank) {
    EXPECT_EQ(lookup::kangxiLabelPrefix, QStringLiteral("《康熙字典》P "));
    EXPECT_EQ(lookup::daZidianLabelPrefix, QStringLiteral("《汉语大字典》P "));
}

} // namespace
