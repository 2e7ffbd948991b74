#pragma once
// The search box's text as the search uses it.
#include <QString>
#include <optional>

namespace lookup {

inline const QString emptySearchWarning = QStringLiteral("请输入要查询的内容?");

// Removes U+0000..U+0020 at both ends only; other blanks (U+3000, U+00A0) stay.
QString trimSearchText(const QString& text);

// The trimmed text to search for, or none when nothing is left (then warn and stop).
std::optional<QString> searchTerm(const QString& boxText);

} // namespace lookup
