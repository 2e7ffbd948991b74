#include "lookup/error.h"
#include "lookup/intro.h"
#include "support/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

QByteArray bytes(const char* data, std::size_t size) { return QByteArray(data, qsizetype(size)); }
#define BYTES(literal) bytes(literal, sizeof(literal) - 1)

struct DecodeCase {
    const char* name;
    QByteArray file;
    const char16_t* text;
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class IntroDecoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(IntroDecoding, SignatureChoosesEncodingAndLineBreaksBecomeCrLf) {
    // Not QString::fromUtf16: it drops a leading U+FEFF.
    EXPECT_EQ(lookup::decodeIntroduction(GetParam().file), QStringView(GetParam().text).toString());
}

INSTANTIATE_TEST_SUITE_P(
    Files, IntroDecoding,
    ::testing::Values(
        DecodeCase{"Empty", QByteArray(), u""},
        DecodeCase{"SignatureOnly", BYTES("\xEF\xBB\xBF"), u""},
        // Only the first signature is dropped; a second one is part of the text, in every encoding.
        DecodeCase{"Utf8SecondSignatureIsText", BYTES("\xEF\xBB\xBF" "\xEF\xBB\xBF" "a"), u"\uFEFFa"},
        DecodeCase{"Utf16LESecondSignatureIsText", BYTES("\xFF\xFE" "\xFF\xFE" "a\x00"), u"\uFEFFa"},
        DecodeCase{"Utf8", BYTES("\xEF\xBB\xBF" "\xE6\xB1\x89\xE5\xAD\x97\r\n\xF0\xA0\x80\x80"), u"汉字\r\n𠀀"},
        DecodeCase{"Utf16LE", BYTES("\xFF\xFE" "\x49\x6C\x57\x5B\n\x00\x40\xD8\x00\xDC"), u"汉字\r\n𠀀"},
        DecodeCase{"Utf16BE", BYTES("\xFE\xFF" "\x6C\x49\x5B\x57\x00\r\xD8\x40\xDC\x00"), u"汉字\r\n𠀀"},
        // Without a signature even valid UTF-8 is read as GBK.
        DecodeCase{"NoSignatureIsGbk", BYTES("\xBA\xBA\xD7\xD6\n\xE6\xB1\x89\xE5\xAD\x97"), u"汉字\r\n姹夊瓧"},
        DecodeCase{"GbkCutOffCharacter", BYTES("A\xB0"), u"A\uFFFD"},
        DecodeCase{"Utf8CutOffCharacter", BYTES("\xEF\xBB\xBF" "A\xE6\xB1"), u"A\uFFFD\uFFFD"},
        DecodeCase{"LoneLineFeeds", BYTES("a\nb\n"), u"a\r\nb\r\n"},
        DecodeCase{"LoneCarriageReturns", BYTES("a\rb"), u"a\r\nb"},
        DecodeCase{"LineFeedThenReturnIsTwoBreaks", BYTES("a\n\rb"), u"a\r\n\r\nb"},
        DecodeCase{"CrLfKept", BYTES("a\r\n\r\nb\r\n"), u"a\r\n\r\nb\r\n"},
        DecodeCase{"NoBreakAddedAtEnd", BYTES("a"), u"a"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IntroBuiltIn, TwoParagraphsEachEndingALine) {
    const QString p1 = QStringLiteral(
        "Morvalen之《Telvarin》是Morvalen系列之一，能检索的扫描版，共收录汉字5.7万左右。由《康熙字典》《汉语大字典》"
        "整合面成；可部首检索或拼音检索；点下面的页码可查看影印扫描版。\r\n");
    const QString text = lookup::builtInIntroduction();
    ASSERT_TRUE(text.startsWith(p1 + QStringLiteral("\r\n")));
    const QString p2 = text.mid(p1.size() + 2);
    ASSERT_TRUE(p2.endsWith(QStringLiteral("\r\n")));
    const QString line = p2.chopped(2);
    EXPECT_TRUE(line.startsWith(QStringLiteral("《Morvalen》")));
    EXPECT_FALSE(line.contains(u'\r') || line.contains(u'\n'));
}

class IntroFile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        saved = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
    }
    void TearDown() override { QDir::setCurrent(saved); }
    void write(const QString& name, const QByteArray& data) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    void expectUnreadable(const char* what) {
        try {
            lookup::readIntroductionFile(lookup::introFileName);
            ADD_FAILURE() << what << ": no error";
        } catch (const lookup::Error& e) {
            EXPECT_TRUE(e.message().contains(QDir(dir.path()).absoluteFilePath(lookup::introFileName)))
                << what << ": " << e.what();
        }
    }
    QTemporaryDir dir;
    QString saved;
};

TEST_F(IntroFile, ReadFromTheCurrentFolder) {
    EXPECT_EQ(lookup::readIntroductionFile(lookup::introFileName), std::nullopt);
    write(lookup::introFileName, BYTES("\xEF\xBB\xBF" "a\nb\n"));
    EXPECT_EQ(lookup::readIntroductionFile(lookup::introFileName), QStringLiteral("a\r\nb\r\n"));
    write(lookup::introFileName, QByteArray());
    EXPECT_EQ(lookup::readIntroductionFile(lookup::introFileName), QString());
}

TEST_F(IntroFile, FoldersAndLinksCountByTheirTarget) {
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    write(QStringLiteral("target.txt"), BYTES("x"));
    const struct {
        const char* target;
        std::optional<QString> text;
    } cases[] = {{"folder", std::nullopt}, {"missing", std::nullopt}, {"target.txt", QStringLiteral("x")}};
    for (const auto& c : cases) {
        QFile::remove(lookup::introFileName);
        ASSERT_TRUE(QFile::link(QString::fromLatin1(c.target), lookup::introFileName));
        EXPECT_EQ(lookup::readIntroductionFile(lookup::introFileName), c.text) << c.target;
    }
    QFile::remove(lookup::introFileName);
    ASSERT_TRUE(QDir(dir.path()).mkdir(lookup::introFileName));
    EXPECT_EQ(lookup::readIntroductionFile(lookup::introFileName), std::nullopt);
}

TEST_F(IntroFile, NoPermissionIsAnErrorNamingThePath) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not stop root; the socket and pipe tests cover the error";
    write(lookup::introFileName, BYTES("x"));
    ASSERT_EQ(::chmod(QFile::encodeName(lookup::introFileName).constData(), 0), 0);
    expectUnreadable("no permission");
}

// A socket exists and is no folder, yet cannot be opened by anyone, root included.
TEST_F(IntroFile, SocketCannotBeOpened) {
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(dir.filePath(lookup::introFileName));
    ASSERT_LT(std::size_t(path.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    expectUnreadable("socket");
    ::close(s);
}

// A pipe without a writer must neither stall the window nor be taken for an empty file.
TEST_F(IntroFile, PipeIsRefusedWithoutWaiting) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(lookup::introFileName).constData(), 0644), 0);
    expectUnreadable("pipe");
}

} // namespace
