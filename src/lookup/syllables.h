#pragma once
#include <QString>
#include <QStringList>

namespace lookup {

// The 410 syllables of the pinyin window, in button order; ü is U+00FC.
extern const QString syllableList;

// Splits on "|" and nowhere else; a separator at either end or beside another gives an empty
// piece, and an empty text gives no piece at all.
QStringList splitSyllables(const QString& text);

} // namespace lookup
