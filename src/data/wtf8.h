#pragma once
// Texts between QString and the engine as WTF-8: UTF-8 in which a lone surrogate keeps its own
// three-byte form. Every QString then goes in and comes back code unit for code unit (a leading
// U+FEFF included), and equal texts are equal bytes.
#include <QByteArray>
#include <QString>

namespace data::detail {

// Writes one code point (a lone surrogate included) as WTF-8 at out, at most four bytes; returns
// the end of what it wrote.
inline char* putWtf8(char* out, char32_t cp) {
    if (cp < 0x80) {
        *out++ = char(cp);
    } else if (cp < 0x800) {
        *out++ = char(0xC0 | (cp >> 6));
        *out++ = char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out++ = char(0xE0 | (cp >> 12));
        *out++ = char(0x80 | ((cp >> 6) & 0x3F));
        *out++ = char(0x80 | (cp & 0x3F));
    } else {
        *out++ = char(0xF0 | (cp >> 18));
        *out++ = char(0x80 | ((cp >> 12) & 0x3F));
        *out++ = char(0x80 | ((cp >> 6) & 0x3F));
        *out++ = char(0x80 | (cp & 0x3F));
    }
    return out;
}
QByteArray toWtf8(const QString& s);
// Bytes that are not WTF-8 read as U+FFFD.
QString fromWtf8(const char* p, size_t n);

} // namespace data::detail
