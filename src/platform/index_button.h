#pragma once
#include "lookup/index_layout.h"

class QPushButton;
class QWidget;

namespace platform {

// Makes one index-window button on the window from its layout: bounds, caption, font size and
// colour (on a copy of the window's font), the styled parts, and the hand cursor for a pick.
QPushButton* makeIndexButton(QWidget* window, const lookup::IndexButton& b);

} // namespace platform
