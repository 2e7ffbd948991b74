#include "data/page_codec.h"

// The low-level SHA-1 calls are deprecated in OpenSSL 3 but remain; they make the key derivation
// about three times as fast (see pbkdf2).
#define OPENSSL_SUPPRESS_DEPRECATED

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/core_names.h>
#include <openssl/params.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace data::page {

namespace {

constexpr int kdfRounds = 64000;
constexpr int hmacKdfRounds = 2;
constexpr int ivSize = 16;
constexpr int hmacSize = 20;
constexpr unsigned char sqliteHeader[saltSize] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                                  'o', 'r', 'm', 'a', 't', ' ', '3', 0};

// Page 1's salt is not encrypted: its encrypted part starts after it.
int firstByte(std::uint32_t pgno) { return pgno == 1 ? saltSize : 0; }
constexpr int ivOffset = pageSize - reserved;

// The SHA-1 state after one 64-byte block of the HMAC key XOR pad.
SHA_CTX padState(const unsigned char* key, unsigned char pad) {
    unsigned char block[SHA_CBLOCK];
    for (int i = 0; i < SHA_CBLOCK; ++i) block[i] = key[i] ^ pad;
    SHA_CTX c;
    SHA1_Init(&c);
    SHA1_Update(&c, block, sizeof block);
    OPENSSL_cleanse(block, sizeof block);
    return c;
}

// block holds a 20-byte message after a pad block, padded as SHA-1's last block: hashes it from
// state and writes the digest over the message.
void hashAfterPad(const SHA_CTX& state, unsigned char* block) {
    SHA_CTX c;
    c.h0 = state.h0, c.h1 = state.h1, c.h2 = state.h2, c.h3 = state.h3, c.h4 = state.h4;
    SHA1_Transform(&c, block);
    const SHA_LONG h[5] = {c.h0, c.h1, c.h2, c.h3, c.h4};
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j) block[4 * i + j] = static_cast<unsigned char>(h[i] >> (24 - 8 * j));
}

// PBKDF2-HMAC-SHA1 with 32 bytes out. Each round is two SHA-1 blocks from the HMAC's inner and
// outer states, which are computed once: about a third of the time of OpenSSL's
// PKCS5_PBKDF2_HMAC_SHA1, whose rounds go through its provider layer. The page file's 64,000
// rounds are paid before its first page can be read.
void pbkdf2(const unsigned char* pass, size_t passLen, const unsigned char* salt, int rounds, unsigned char* out) {
    constexpr int digest = SHA_DIGEST_LENGTH;
    unsigned char key[SHA_CBLOCK] = {};
    if (passLen > SHA_CBLOCK) SHA1(pass, passLen, key);
    else if (passLen > 0) std::memcpy(key, pass, passLen);
    const SHA_CTX inner = padState(key, 0x36), outer = padState(key, 0x5c);
    OPENSSL_cleanse(key, sizeof key);

    // A 20-byte message after the pad block: 0x80, zeros, and the length 84 * 8 bits.
    unsigned char block[SHA_CBLOCK] = {};
    block[digest] = 0x80;
    block[SHA_CBLOCK - 2] = 0x02;
    block[SHA_CBLOCK - 1] = 0xA0;
    size_t left = 32;
    for (std::uint32_t index = 1; left > 0; ++index) {
        const unsigned char number[4] = {static_cast<unsigned char>(index >> 24), static_cast<unsigned char>(index >> 16),
                                         static_cast<unsigned char>(index >> 8), static_cast<unsigned char>(index)};
        SHA_CTX first = inner;
        SHA1_Update(&first, salt, saltSize);
        SHA1_Update(&first, number, sizeof number);
        SHA1_Final(block, &first);  // the message of the outer hash; the padding after it is untouched
        hashAfterPad(outer, block);
        unsigned char t[digest];
        std::memcpy(t, block, digest);
        for (int r = 1; r < rounds; ++r) {
            hashAfterPad(inner, block);
            hashAfterPad(outer, block);
            for (int i = 0; i < digest; ++i) t[i] ^= block[i];
        }
        const size_t n = std::min<size_t>(left, digest);
        std::memcpy(out, t, n);
        out += n;
        left -= n;
        OPENSSL_cleanse(t, sizeof t);
    }
    OPENSSL_cleanse(block, sizeof block);
}

// HMAC-SHA1 over the encrypted bytes and the IV (adjacent in the page), then the page number.
void pageHmac(const Key& key, std::uint32_t pgno, const unsigned char* page, unsigned char* out) {
    // Fetched once, one context per thread: the one-shot calls fetch the digest for every page.
    static EVP_MAC* const mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    thread_local const std::unique_ptr<EVP_MAC_CTX, decltype(&EVP_MAC_CTX_free)> ctx(mac ? EVP_MAC_CTX_new(mac) : nullptr,
                                                                                 &EVP_MAC_CTX_free);
    char sha1[] = "SHA1";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, sha1, 0), OSSL_PARAM_construct_end()};
    const int from = firstByte(pgno);
    unsigned char number[4];
    for (int i = 0; i < 4; ++i) number[i] = static_cast<unsigned char>(pgno >> (8 * i));
    size_t len = 0;
    if (!ctx || EVP_MAC_init(ctx.get(), key.hmac.data(), key.hmac.size(), params) != 1 ||
        EVP_MAC_update(ctx.get(), page + from, size_t(ivOffset + ivSize - from)) != 1 ||
        EVP_MAC_update(ctx.get(), number, sizeof number) != 1 || EVP_MAC_final(ctx.get(), out, &len, hmacSize) != 1 ||
        len != hmacSize)
        throw std::runtime_error("HMAC failed");
}

void aes(bool encrypt, const Key& key, const unsigned char* iv, const unsigned char* in, int n, unsigned char* out) {
    // One context per thread, set up anew for each page: cheaper than a new one each time.
    thread_local const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                                         &EVP_CIPHER_CTX_free);
    static EVP_CIPHER* const cipher = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
    int len = 0, tail = 0;
    if (!ctx || EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key.cipher.data(), iv, encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1 || EVP_CipherUpdate(ctx.get(), out, &len, in, n) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), out + len, &tail) != 1 || len + tail != n)
        throw std::runtime_error("AES failed");
}

} // namespace

Key deriveKey(QByteArrayView keyText, const unsigned char* salt) {
    Key key;
    std::memcpy(key.salt.data(), salt, saltSize);
    pbkdf2(reinterpret_cast<const unsigned char*>(keyText.data()), size_t(keyText.size()), salt, kdfRounds,
           key.cipher.data());
    unsigned char hmacSalt[saltSize];
    for (int i = 0; i < saltSize; ++i) hmacSalt[i] = salt[i] ^ 0x3a;
    pbkdf2(key.cipher.data(), key.cipher.size(), hmacSalt, hmacKdfRounds, key.hmac.data());
    return key;
}

Key newKey(QByteArrayView keyText) {
    unsigned char salt[saltSize];
    if (RAND_bytes(salt, saltSize) != 1) throw std::runtime_error("no random bytes for the salt");
    return deriveKey(keyText, salt);
}

bool decryptPage(const Key& key, std::uint32_t pgno, const unsigned char* in, unsigned char* out) {
    unsigned char mac[hmacSize];
    pageHmac(key, pgno, in, mac);
    if (CRYPTO_memcmp(mac, in + ivOffset + ivSize, hmacSize) != 0) return false;
    const int from = firstByte(pgno);
    aes(false, key, in + ivOffset, in + from, ivOffset - from, out + from);
    if (pgno == 1) std::memcpy(out, sqliteHeader, saltSize);
    std::memcpy(out + ivOffset, in + ivOffset, reserved);
    return true;
}

void encryptPage(const Key& key, std::uint32_t pgno, const unsigned char* in, unsigned char* out) {
    // IV, HMAC and pad start random; the HMAC then takes its place.
    if (RAND_bytes(out + ivOffset, reserved) != 1) throw std::runtime_error("no random bytes for the IV");
    const int from = firstByte(pgno);
    aes(true, key, out + ivOffset, in + from, ivOffset - from, out + from);
    if (pgno == 1) std::memcpy(out, key.salt.data(), saltSize);
    pageHmac(key, pgno, out, out + ivOffset + ivSize);
}

QByteArray encryptImage(const Key& key, QByteArrayView plain) {
    const qsizetype pages = (plain.size() + pageSize - 1) / pageSize;
    QByteArray out(pages * pageSize, Qt::Uninitialized);
    unsigned char page[pageSize];
    for (qsizetype i = 0; i < pages; ++i) {
        const qsizetype n = std::min<qsizetype>(pageSize, plain.size() - i * pageSize);
        std::memcpy(page, plain.data() + i * pageSize, size_t(n));
        std::memset(page + n, 0, size_t(pageSize - n));
        encryptPage(key, std::uint32_t(i + 1), page, reinterpret_cast<unsigned char*>(out.data()) + i * pageSize);
    }
    return out;
}

} // namespace data::page
