// The page codec: its key derivation against OpenSSL's PBKDF2 for key texts of every length class,
// and the pages it writes: read back by the same key and page number, and refused when any byte,
// the page number or the key differs.
#include "data/page_codec.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <array>
#include <cstring>
#include <random>

namespace page = data::page;

namespace {

const unsigned char salt[page::saltSize] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xba, 0xdc, 0xfe,
                                            0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};

struct KeyText {
    const char* name;
    QByteArray text;
};

class Derivation : public ::testing::TestWithParam<KeyText> {};

// The cipher key is 64,000 rounds over the salt; the HMAC key 2 rounds of the cipher key over the
// salt XOR 0x3a.
TEST_P(Derivation, MatchesOpenSslsPbkdf2) {
    const QByteArray& text = GetParam().text;
    std::array<unsigned char, 32> cipher{}, hmac{};
    ASSERT_EQ(PKCS5_PBKDF2_HMAC_SHA1(text.constData(), int(text.size()), salt, page::saltSize, 64000, 32, cipher.data()), 1);
    unsigned char hmacSalt[page::saltSize];
    for (int i = 0; i < page::saltSize; ++i) hmacSalt[i] = salt[i] ^ 0x3a;
    ASSERT_EQ(PKCS5_PBKDF2_HMAC_SHA1(reinterpret_cast<const char*>(cipher.data()), 32, hmacSalt, page::saltSize, 2, 32,
                                     hmac.data()),
              1);
    const page::Key key = page::deriveKey(text, salt);
    EXPECT_EQ(key.cipher, cipher);
    EXPECT_EQ(key.hmac, hmac);
    EXPECT_EQ(0, std::memcmp(key.salt.data(), salt, page::saltSize));
}

INSTANTIATE_TEST_SUITE_P(
    KeyTexts, Derivation,
    ::testing::Values(KeyText{"Empty", QByteArray()}, KeyText{"OneByte", "k"}, KeyText{"TheBuiltInKey", "Kirv2630418Tq"},
                      KeyText{"OneHashBlock", QByteArray(64, 'a')}, KeyText{"LongerThanAHashBlock", QByteArray(65, 'b')},
                      KeyText{"Long", QByteArray(300, 'c')}, KeyText{"NonAscii", QByteArray("Kirv2630418Tq-\xE9\x8D\xB5")}),
    [](const ::testing::TestParamInfo<KeyText>& info) { return std::string(info.param.name); });

class Pages : public ::testing::Test {
protected:
    void SetUp() override {
        std::mt19937 random(7);
        for (auto& b : plain) b = static_cast<unsigned char>(random());
        std::memset(plain.data() + page::pageSize - page::reserved, 0, page::reserved);
    }
    static const page::Key& key() {
        static const page::Key k = page::deriveKey("Kirv2630418Tq", salt);
        return k;
    }
    std::array<unsigned char, page::pageSize> plain{}, encrypted{}, back{};
};

TEST_F(Pages, ReadBackWithTheSameKeyAndPageNumber) {
    for (std::uint32_t pgno : {1u, 2u, 1000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(pgno);
        page::encryptPage(key(), pgno, plain.data(), encrypted.data());
        ASSERT_TRUE(page::decryptPage(key(), pgno, encrypted.data(), back.data()));
        const int from = pgno == 1 ? page::saltSize : 0;
        EXPECT_EQ(0, std::memcmp(back.data() + from, plain.data() + from, page::pageSize - page::reserved - from));
        EXPECT_NE(0, std::memcmp(encrypted.data() + from, plain.data() + from, 64));
    }
    // Page 1 starts with the salt on disk and with SQLite's header text once read.
    page::encryptPage(key(), 1, plain.data(), encrypted.data());
    EXPECT_EQ(0, std::memcmp(encrypted.data(), salt, page::saltSize));
    ASSERT_TRUE(page::decryptPage(key(), 1, encrypted.data(), back.data()));
    EXPECT_EQ(0, std::memcmp(back.data(), "SQLite format 3", 16));
}

TEST_F(Pages, EveryChangedByteIsRefused) {
    for (std::uint32_t pgno : {1u, 5u}) {
        page::encryptPage(key(), pgno, plain.data(), encrypted.data());
        // Every byte the HMAC covers, and the HMAC itself; the pad after it is not covered.
        for (int at = pgno == 1 ? page::saltSize : 0; at < page::pageSize - page::reserved + 16 + 20; ++at) {
            auto damaged = encrypted;
            damaged[size_t(at)] ^= 0x01;
            ASSERT_FALSE(page::decryptPage(key(), pgno, damaged.data(), back.data())) << "page " << pgno << " byte " << at;
        }
    }
}

TEST_F(Pages, AnotherPageNumberOrKeyIsRefused) {
    page::encryptPage(key(), 7, plain.data(), encrypted.data());
    EXPECT_FALSE(page::decryptPage(key(), 8, encrypted.data(), back.data()));
    EXPECT_FALSE(page::decryptPage(page::deriveKey("Kirv2630418Tr", salt), 7, encrypted.data(), back.data()));
    EXPECT_TRUE(page::decryptPage(key(), 7, encrypted.data(), back.data()));
}

TEST(Image, PadsAPartialLastPageAndFitsTheKeysSalt) {
    const page::Key key = page::deriveKey("k", salt);
    const QByteArray plain(page::pageSize + 10, 'x');
    const QByteArray image = page::encryptImage(key, plain);
    ASSERT_EQ(image.size(), 2 * page::pageSize);
    EXPECT_EQ(0, std::memcmp(image.constData(), salt, page::saltSize));
    unsigned char back[page::pageSize];
    ASSERT_TRUE(page::decryptPage(key, 2, reinterpret_cast<const unsigned char*>(image.constData()) + page::pageSize, back));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(back), 12), QByteArray(10, 'x') + QByteArray(2, '\0'));
}

} // namespace
