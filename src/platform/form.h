#pragma once
#include <QSize>
#include <QWidget>
#include <optional>

namespace platform {

// Raises a top-level window (where the platform can) and makes it the active one.
void bringToFront(QWidget* w);

// A top-level window of the application: a fixed client size with no sizing edge, maximizable (the
// layout follows the client size), emitting its creation and each activation as signals.
// Closing a window other than the main one only hides it. Only the main window has a taskbar entry.
class Form : public QWidget {
    Q_OBJECT
public:
    enum class Position { Designed, DesktopCenter, MainFormCenter };

    explicit Form(QWidget* parent = nullptr);
    ~Form() override;

    // Client size in the normal state; the window can't be resized by dragging, only maximized.
    void setClientSize(int width, int height);
    QSize clientSize() const { return clientSize_; }
    // Where the window goes when it is first shown.
    void setPosition(Position p) { position_ = p; }
    Position position() const { return position_; }

    // Shows the window (placed by position() the first time), raises and activates it.
    void showAndActivate();
    // A first showing with a frame the window manager did not tell ahead waits until the window is
    // framed and in its place.
    void setVisible(bool visible) override;

signals:
    // Once, after the constructor has made the components (Application::createForm emits it inside
    // the guard, with the global reference already set).
    void created();
    // The application's record of its active window changed to this window (emitted inside the guard).
    void activated();

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    bool normalState() const;
    void keepNormalSize();
    void placeAtFirstShowing();
    void applySizeConstraints();
    void prepareNativeWindow();
    void frameChanged();
    void allowedActionsChanged();
    void settleAfterMapping();

    QSize clientSize_;
    Position position_ = Position::Designed;
    bool shownBefore_ = false;
    bool snapPending_ = false;
    // Back from maximized: the window manager brings back the place and size.
    bool restoring_ = false;
    // Where placement put the client area while nobody has moved the window since: placed again
    // when the window manager tells (or changes) the frame.
    std::optional<QPoint> placedClient_;
    // Placed with a frame that the window manager did not tell ahead.
    bool frameGuessed_ = false;
    // The window manager offers maximizing only to windows it may resize.
    bool resizeForMaximize_ = false;
};

} // namespace platform
