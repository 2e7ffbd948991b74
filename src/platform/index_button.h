#pragma once
#include "lookup/index_layout.h"

#include <QList>
#include <functional>
#include <utility>
#include <vector>

class QPushButton;
class QWidget;

namespace platform {

// Makes one index-window button on the window from its layout: bounds, caption, font size and
// colour (on a copy of the window's font), the styled parts, and the hand cursor for a pick.
QPushButton* makeIndexButton(QWidget* window, const lookup::IndexButton& b);

// An index window's buttons, laid out when the window is created and made when it is first
// shown (or asked for). Under the application's style sheet every button costs some 10 KB from
// the moment it exists; the hundreds of an index window are not worth that at start-up for a
// window the user may never open.
class IndexButtons {
public:
    using Pick = std::function<void(QPushButton*)>;

    explicit IndexButtons(QWidget* window) : window_(window) {}

    // The next button in creation (and tab) order; pick, when given, handles its clicks (guarded).
    void add(const lookup::IndexButton& b, Pick pick = {}) { pending_.emplace_back(b, std::move(pick)); }
    // Makes the buttons added since the last call.
    void make();
    // Every button, in creation order, made now where it was still pending.
    const QList<QPushButton*>& buttons() {
        make();
        return made_;
    }

private:
    QWidget* window_;
    std::vector<std::pair<lookup::IndexButton, Pick>> pending_;
    QList<QPushButton*> made_;
};

} // namespace platform
