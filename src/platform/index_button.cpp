#include "platform/index_button.h"

#include "platform/guard.h"
#include "platform/style.h"

#include <QBackingStore>
#include <QColor>
#include <QCoreApplication>
#include <QEvent>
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

bool IndexButtons::makeSome(size_t n) {
    for (; n > 0 && next_ < pending_.size(); --n, ++next_) {
        auto& [layout, pick] = pending_[next_];
        QPushButton* button = makeIndexButton(window_, layout);
        if (pick) QObject::connect(button, &QPushButton::clicked, window_, guarded([pick = std::move(pick), button] { pick(button); }));
        if (window_->isVisible()) button->show();  // made after the window showed: not shown with it
        made_.append(button);
    }
    if (next_ < pending_.size()) return true;
    pending_.clear();
    next_ = 0;
    return false;
}

void IndexButtons::make() { makeSome(pending_.size()); }

namespace {

const QEvent::Type makeBatchEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// Posts itself one low-priority event per batch: input, paints and timers go in between.
class SpareTimeMaker : public QObject {
public:
    SpareTimeMaker(QWidget* window, IndexButtons* buttons) : QObject(window), buttons_(buttons) { post(); }
    bool event(QEvent* e) override {
        if (e->type() != makeBatchEvent) return QObject::event(e);
        // About 5 ms a batch.
        if (buttons_->makeSome(40)) {
            post();
            return true;
        }
        // The window is drawn once into its own backing store, before it shows: its first
        // showing then finds its native window, its style sheet's rules, fonts and glyphs, and the
        // image it paints into (shared with the X server) made, its pages touched. A scroll by
        // nothing has the X server copy that image into its own pixmap (xcb), so that the
        // server's first reading of the shared pages is done now too, not at the first showing.
        auto* window = static_cast<QWidget*>(parent());
        if (!window->isVisible()) {
            window->winId();
            if (QBackingStore* store = window->backingStore()) {
                const QRect all(QPoint(), window->size());
                store->resize(all.size());
                store->beginPaint(all);
                window->render(store->paintDevice());
                store->endPaint();
                store->scroll(all, 0, 0);
            }
        }
        deleteLater();
        return true;
    }

private:
    void post() { QCoreApplication::postEvent(this, new QEvent(makeBatchEvent), Qt::LowEventPriority); }
    IndexButtons* buttons_;
};

} // namespace

void IndexButtons::makeInSpareTime() {
    if (next_ < pending_.size()) new SpareTimeMaker(window_, this);
}

} // namespace platform
