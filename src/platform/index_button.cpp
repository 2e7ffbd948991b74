#include "platform/index_button.h"

#include "platform/guard.h"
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
    // Set even where it is the window's own: a button made after its window was polished does not
    // inherit the window's font under a style sheet.
    QFont f = window->font();
    if (b.pointSize > 0) f.setPointSize(b.pointSize);
    button->setFont(f);
    if (b.rgb) setTextColor(button, QColor::fromRgb(QRgb(0xFF000000u | *b.rgb)));
    button->setText(b.caption);
    if (b.kind == lookup::IndexButtonKind::Pick) button->setCursor(Qt::PointingHandCursor);
    return button;
}

void IndexButtons::make() {
    for (auto& [layout, pick] : std::exchange(pending_, {})) {
        QPushButton* button = makeIndexButton(window_, layout);
        if (pick) QObject::connect(button, &QPushButton::clicked, window_, guarded([pick, button] { pick(button); }));
        if (window_->isVisible()) button->show();  // made after the window showed: not shown with it
        made_.append(button);
    }
}

} // namespace platform
