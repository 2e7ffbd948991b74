#include "platform/index_button.h"

#include "platform/style.h"

#include <QColor>
#include <QPushButton>

namespace platform {

QPushButton* makeIndexButton(QWidget* window, const lookup::IndexButton& b) {
    auto* button = new QPushButton(window);
    StyleElements elements = 0;
    if (b.styled.font) elements |= seFont;
    if (b.styled.client) elements |= seClient;
    if (b.styled.border) elements |= seBorder;
    setStyleElements(button, elements);
    button->setGeometry(b.bounds);
    if (b.pointSize > 0) {
        QFont f = window->font();
        f.setPointSize(b.pointSize);
        button->setFont(f);
    }
    if (b.rgb) setTextColor(button, QColor::fromRgb(QRgb(0xFF000000u | *b.rgb)));
    button->setText(b.caption);
    if (b.kind == lookup::IndexButtonKind::Pick) button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace platform
