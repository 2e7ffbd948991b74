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

// An index window's buttons, laid out when the window is created and made later: a batch at a time
// in the event loop's spare time once the main window has been painted (makeInSpareTime), or all
// at once when the window shows or they are asked for first. Making them costs some 50 ms for the
// pinyin window: not paid before the main window shows, nor by the user's first click.
class IndexButtons {
public:
    using Pick = std::function<void(QPushButton*)>;

    explicit IndexButtons(QWidget* window) : window_(window) {}

    // The next button in creation (and tab) order; pick, when given, handles its clicks (guarded).
    void add(const lookup::IndexButton& b, Pick pick = {}) { pending_.emplace_back(b, std::move(pick)); }
    // Makes the buttons added since the last call.
    void make();
    // Makes the pending buttons in batches, one per pass of the event loop (low priority).
    void makeInSpareTime();
    // Makes up to n pending buttons; true while some are left.
    bool makeSome(size_t n);
    // Every button, in creation order, made now where it was still pending.
    const QList<QPushButton*>& buttons() {
        make();
        return made_;
    }

private:
    QWidget* window_;
    std::vector<std::pair<lookup::IndexButton, Pick>> pending_;
    size_t next_ = 0;   // the first of pending_ not made yet
    QList<QPushButton*> made_;
};

} // namespace platform
