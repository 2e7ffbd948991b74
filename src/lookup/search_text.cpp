#include "lookup/search_text.h"

namespace lookup {

QString trimSearchText(const QString& text) {
    // QString::trimmed() would also take U+3000 and U+00A0, which belong to the searched text.
    auto isCut = [](QChar c) { return c.unicode() <= 0x20; };
    qsizetype from = 0, to = text.size();
    while (from < to && isCut(text[from])) ++from;
    while (to > from && isCut(text[to - 1])) --to;
    return text.mid(from, to - from);
}

std::optional<QString> searchTerm(const QString& boxText) {
    QString term = trimSearchText(boxText);
    if (term.isEmpty()) return std::nullopt;
    return term;
}

} // namespace lookup
