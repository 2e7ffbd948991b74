// Reading the introduction file: what counts as absent, what can't be read, and that nothing
// makes the window wait.
#include "core/error.h"
#include "lookup/intro.h"
#include "platform/files.h"
#include "support/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

QByteArray bytes(const char* data, std::size_t size) { return QByteArray(data, qsizetype(size)); }
#define BYTES(literal) bytes(literal, sizeof(literal) - 1)

// The introduction as the main window reads it: the file's bytes, decoded.
std::optional<QString> introText() {
    // A missing file gives nullopt. An existing empty file gives bytes and therefore an empty
    // text, not nullopt.
    const std::optional<QByteArray> file = platform::readFileIfPresent(lookup::introFileName);
    if (!file) return std::nullopt;
    return lookup::decodeIntroduction(*file);
}

// Each test runs in a fresh temporary folder made current, because the file is looked up by its
// bare name. TearDown restores the previous folder.
class IntroFile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        saved = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
    }
    void TearDown() override { QDir::setCurrent(saved); }
    // A failed ASSERT here only leaves this helper, not the calling test.
    void write(const QString& name, const QByteArray& data) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    // Reading must throw core::Error with the file's absolute path in its message. Any return,
    // even nullopt, counts as a failure.
    void expectUnreadable(const char* what) {
        try {
            introText();
            ADD_FAILURE() << what << ": no error";
        } catch (const core::Error& e) {
            EXPECT_TRUE(e.message().contains(QDir(dir.path()).absoluteFilePath(lookup::introFileName)))
                << what << ": " << e.what();
        }
    }
    QTemporaryDir dir;
    QString saved;
};

TEST_F(IntroFile, ReadFromTheCurrentFolder) {
    EXPECT_EQ(introText(), std::nullopt);
    write(lookup::introFileName, BYTES("\xEF\xBB\xBF" "a\nb\n"));
    EXPECT_EQ(introText(), QStringLiteral("a\r\nb\r\n"));
    // An empty file is present, so the result is empty text rather than nullopt.
    write(lookup::introFileName, QByteArray());
    EXPECT_EQ(introText(), QString());
}

TEST_F(IntroFile, FoldersAndLinksCountByTheirTarget) {
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    write(QStringLiteral("target.txt"), BYTES("x"));
    const struct {
        const char* target;
        std::optional<QString> text;
    } cases[] = {{"folder", std::nullopt}, {"missing", std::nullopt}, {"target.txt", QStringLiteral("x")}};
    // A link counts by its target: one to a folder or to nothing is absent, and one to a file
    // reads that file.
    for (const auto& c : cases) {
        QFile::remove(lookup::introFileName);
        ASSERT_TRUE(QFile::link(QString::fromLatin1(c.target), lookup::introFileName));
        EXPECT_EQ(introText(), c.text) << c.target;
    }
    QFile::remove(lookup::introFileName);
    // A folder under the file's own name also counts as absent, not as an error.
    ASSERT_TRUE(QDir(dir.path()).mkdir(lookup::introFileName));
    EXPECT_EQ(introText(), std::nullopt);
}

TEST_F(IntroFile, NoPermissionIsAnErrorNamingThePath) {
    // Root ignores mode 0, so the read would succeed and the test would prove nothing.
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
    // sun_path has a fixed size. The strict less-than leaves room for the zero byte that the
    // zero-initialised address already holds after the path.
    ASSERT_LT(std::size_t(path.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    expectUnreadable("socket");
    ::close(s);
}

// A pipe without a writer must neither stall the window nor be taken for an empty file.
TEST_F(IntroFile, PipeIsRefusedWithoutWaiting) {
    // Opening a FIFO for reading blocks until a writer appears. The expected error shows the
    // reader neither waits nor returns an empty text.
    ASSERT_EQ(::mkfifo(QFile::encodeName(lookup::introFileName).constData(), 0644), 0);
    expectUnreadable("pipe");
}

} // namespace
