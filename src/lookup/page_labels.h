#pragma once
// The page labels show one of these prefixes followed by the whole page; the links cut it off again.
#include <QString>

namespace lookup {

inline const QString kangxiLabelPrefix = QStringLiteral("《康熙字典》P ");
inline const QString daZidianLabelPrefix = QStringLiteral("《汉语大字典》P ");

} // namespace lookup
