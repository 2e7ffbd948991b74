/*
 * Converts between QString's UTF-16 and WTF-8. Encoding joins a valid surrogate pair into one
 * four-byte code point and writes a lone surrogate in its own three-byte form; decoding splits
 * code points above U+FFFF back into pairs and reads each invalid sequence as one U+FFFD.
 */
#include "data/wtf8.h"

#include <cstring>

namespace data::detail {

QByteArray toWtf8(const QString& s) {
    const qsizetype n = s.size();
    // A pair's two units take four bytes, so three per unit still bounds the output, which is
    // trimmed at the end.
    QByteArray out(n * 3, Qt::Uninitialized);  // a UTF-16 unit never takes more than three bytes
    char* o = out.data();
    const char16_t* u = reinterpret_cast<const char16_t*>(s.utf16());
    for (qsizetype i = 0; i < n; ++i) {
        char32_t cp = u[i];
        // A high surrogate followed by a low one becomes one code point: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < n && u[i + 1] >= 0xDC00 && u[i + 1] < 0xE000)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (u[++i] - 0xDC00);
        o = putWtf8(o, cp);
    }
    out.truncate(o - out.data());
    return out;
}

QString fromWtf8(const char* p, size_t n) {
    // Without the lead byte of a surrogate's form the bytes are plain UTF-8 (a leading U+FEFF
    // stays part of the value).
    if (!std::memchr(p, 0xED, n)) {
        if (n >= 3 && p[0] == '\xEF' && p[1] == '\xBB' && p[2] == '\xBF')
            return QChar(0xFEFF) + QString::fromUtf8(p + 3, qsizetype(n - 3));
        return QString::fromUtf8(p, qsizetype(n));
    }
    QString out;
    out.reserve(qsizetype(n));
    const auto* s = reinterpret_cast<const unsigned char*>(p);
    size_t i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        char32_t cp = 0xFFFD;
        // A lead byte outside the ranges below (0x80 to 0xC1, 0xF5 and above) keeps U+FFFD and a
        // length of 1.
        size_t len = 1, need = 0;
        char32_t min = 0;
        if (b < 0x80) { cp = b; }
        else if (b >= 0xC2 && b < 0xE0) { need = 1; cp = b & 0x1F; min = 0x80; }
        else if (b >= 0xE0 && b < 0xF0) { need = 2; cp = b & 0x0F; min = 0x800; }
        else if (b >= 0xF0 && b < 0xF5) { need = 3; cp = b & 0x07; min = 0x10000; }
        if (need) {
            size_t k = 1;
            char32_t v = cp;
            for (; k <= need && i + k < n && (s[i + k] & 0xC0) == 0x80; ++k) v = (v << 6) | (s[i + k] & 0x3F);
            // min rejects overlong forms: E0 80 80 gives 0, below 0x800, so U+FFFD. ED A0 80 gives
            // 0xD800 and is kept, which is how lone surrogates come back.
            if (k == need + 1 && v >= min && v <= 0x10FFFF) {
                cp = v;
                len = need + 1;
            } else {
                cp = 0xFFFD;
                len = k;  // the lead byte and the continuation bytes it took
            }
        }
        // Code points above U+FFFF become a surrogate pair; a lone surrogate goes in as the single
        // unit it is.
        if (cp >= 0x10000) {
            out += QChar(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
            out += QChar(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out += QChar(char16_t(cp));
        }
        i += len;
    }
    return out;
}

} // namespace data::detail
