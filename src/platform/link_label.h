#pragma once
#include <QLabel>

namespace platform {

// A label that acts on a click (emits clicked). Takes no focus; assistive
// technology sees it as a link with a "press" action.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(QWidget* parent = nullptr);
    // Auto-size: the label takes the size of its text (and keeps it when the text changes).
    void setAutoSize(bool on);
    bool autoSize() const { return autoSize_; }
    void setCaption(const QString& text);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    bool autoSize_ = false;
    bool pressed_ = false;
};

} // namespace platform
