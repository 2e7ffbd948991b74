#pragma once
#include <QFont>

namespace platform {

// The windows' face "Tahoma" at a height as the layouts give it: negative, the character height in
// pixels; positive, the cell height (internal leading included). Tahoma is not installed here and
// has no CJK glyphs; the font names its families explicitly (Latin and CJK, then Extension B and
// beyond) so that glyph fallback never mixes in other fonts.
QFont tahoma(int height);

} // namespace platform
