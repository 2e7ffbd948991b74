#include "platform/fonts.h"

#include <QFontMetrics>
#include <QStringList>

namespace platform {

namespace {
// Latin and CJK of the BMP, then Extension A, then Extensions B to F.
const QStringList families = {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("HanaMinA"),
                              QStringLiteral("HanaMinB")};

QFont withPixelSize(int px) {
    QFont f;
    f.setFamilies(families);
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(px);
    return f;
}
} // namespace

QFont tahoma(int height) {
    if (height < 0) return withPixelSize(-height);
    if (height == 0) return withPixelSize(11);
    // A cell height: the largest character height whose line (internal leading included) fits.
    int px = height;
    while (px > 1 && QFontMetrics(withPixelSize(px)).height() > height) --px;
    return withPixelSize(px);
}

} // namespace platform
