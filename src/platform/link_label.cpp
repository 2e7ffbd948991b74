/*
 * A plain-text label that acts as a link. It emits clicked on a left press and release inside it.
 * To accessibility tools it is a Link whose name is its text and whose press action also emits
 * clicked. The first construction installs the accessibility factory, and each caption change
 * resizes the label when auto-size is on and announces the new name.
 */
#include "platform/link_label.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>

namespace platform {

namespace {

class LinkLabelAccessible : public QAccessibleWidget {
public:
    explicit LinkLabelAccessible(LinkLabel* label) : QAccessibleWidget(label, QAccessible::Link) {
        addControllingSignal(QStringLiteral("clicked()"));
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return static_cast<LinkLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction()) emit static_cast<LinkLabel*>(widget())->clicked();
    }
};

QAccessibleInterface* linkLabelFactory(const QString& className, QObject* object) {
    // Answers only for widgets whose class name is exactly platform::LinkLabel; nullptr leaves
    // every other object to other factories.
    if (className == QLatin1String("platform::LinkLabel") && object && object->isWidgetType())
        return new LinkLabelAccessible(static_cast<LinkLabel*>(object));
    return nullptr;
}

} // namespace

LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent) {
    // A function-local static runs its initializer once, so the factory is installed a single time
    // however many labels are made.
    static const bool installed = [] {
        QAccessible::installFactory(linkLabelFactory);
        return true;
    }();
    (void)installed;
    setFocusPolicy(Qt::NoFocus);
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void LinkLabel::setAutoSize(bool on) {
    autoSize_ = on;
    if (autoSize_) adjustSize();
}

void LinkLabel::setCaption(const QString& text) {
    setText(text);
    if (autoSize_) adjustSize();
    // The event is only built while an accessibility client is active.
    if (QAccessible::isActive()) {
        QAccessibleEvent ev(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&ev);
    }
}

void LinkLabel::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) pressed_ = true;
    QLabel::mousePressEvent(e);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* e) {
    // A click needs the left-button press to have started on this label and the release to land
    // inside it; any release clears the press.
    const bool click = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    pressed_ = false;
    QLabel::mouseReleaseEvent(e);
    if (click) emit clicked();
}

} // namespace platform
