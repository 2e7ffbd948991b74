#pragma once
// Texts between QString and the engine as WTF-8: UTF-8 in which a lone surrogate keeps its own
// three-byte form. Every QString then goes in and comes back code unit for code unit (a leading
// U+FEFF included), and equal texts are equal bytes.
#include <QByteArray>
#include <QString>
#include <string>

namespace data::detail {

// Appends one code point (a lone surrogate included) as WTF-8.
void appendWtf8(char32_t cp, std::string& out);
QByteArray toWtf8(const QString& s);
// Bytes that are not WTF-8 read as U+FFFD.
QString fromWtf8(const char* p, size_t n);

} // namespace data::detail
