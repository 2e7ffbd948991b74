#pragma once
// The page file's encryption (the SQLCipher 3 format): 1024-byte pages, each encrypted with
// AES-256-CBC and ending in 48 reserved bytes (16 IV, 20 HMAC-SHA1, 12 pad). Page 1 begins with
// the file's 16-byte salt in place of the SQLite header text. The cipher key is PBKDF2-HMAC-SHA1
// of the key text over the salt (64,000 rounds); the HMAC key is 2 rounds of the same over the
// cipher key and the salt XOR 0x3a. The HMAC covers the encrypted bytes, the IV and the page
// number (4 bytes, little-endian).
#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <cstddef>
#include <cstdint>

namespace data::page {

constexpr int pageSize = 1024;
constexpr int reserved = 48;
constexpr int saltSize = 16;

struct Key {
    std::array<unsigned char, saltSize> salt{};
    std::array<unsigned char, 32> cipher{};
    std::array<unsigned char, 32> hmac{};
};

// The slow step (tens of milliseconds): both keys for this key text and salt.
Key deriveKey(QByteArrayView keyText, const unsigned char* salt);
// A key with a fresh random salt, for writing a new file.
Key newKey(QByteArrayView keyText);

// Decrypts page pgno (1-based) from in into out (pageSize bytes each). False, with out left
// untouched, when the page's HMAC does not match: a damaged page, another key or not our file.
bool decryptPage(const Key& key, std::uint32_t pgno, const unsigned char* in, unsigned char* out);
// Encrypts a plaintext page (whose last `reserved` bytes SQLite leaves unused) with a fresh IV.
void encryptPage(const Key& key, std::uint32_t pgno, const unsigned char* in, unsigned char* out);

// A plaintext database image encrypted page by page (a last partial page padded with zeros).
QByteArray encryptImage(const Key& key, QByteArrayView plain);

} // namespace data::page
