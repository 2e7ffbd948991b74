#include "platform/form.h"

#include "platform/application.h"
#include "platform/window_frame.h"
#include "platform/x11_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <optional>

namespace platform {

namespace {

// How long a first showing waits for the window manager to tell the frame it will give.
constexpr int frameAnswerMs = 200;
// How long a first showing with a guessed frame waits for the window manager to frame the window
// and then to move it to its place.
constexpr int settleMs = 500;

QRect outerFrame(const QWidget* w) {
    if (const auto m = x11::frameExtents(w)) return w->geometry().marginsAdded(*m);
    return w->frameGeometry();
}

} // namespace

void bringToFront(QWidget* w) {
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) w->raise();
    w->activateWindow();
}

Form::Form(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    x11::onWmPropertyChange([](QWidget* w, x11::WmProperty p) {
        auto* f = qobject_cast<Form*>(w);
        if (!f) return;
        if (p == x11::WmProperty::FrameExtents) f->frameChanged();
        else f->allowedActionsChanged();
    });
}

Form::~Form() = default;

void Form::setClientSize(int width, int height) {
    clientSize_ = QSize(width, height);
    applySizeConstraints();
    if (!isMaximized()) resize(clientSize_);
}

bool Form::normalState() const {
    return !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
}

// Window managers offer maximizing only to windows whose size hints allow growth, so the normal
// size is kept by a minimum, by the window-manager hints (no resize function where the window
// manager allows that), and by going back to it after any other resize in the normal state.
void Form::applySizeConstraints() {
    if (!clientSize_.isValid()) return;
    setMinimumSize(normalState() ? clientSize_ : QSize(0, 0));
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void Form::changeEvent(QEvent* e) {
    if (e->type() == QEvent::WindowStateChange) {
        const auto old = static_cast<QWindowStateChangeEvent*>(e)->oldState();
        // The state changes before the geometry: going back to the normal size now would keep the
        // maximized place. The window manager (or the platform) restores both; a restore that
        // does not come is made good after a while.
        if ((old & (Qt::WindowMaximized | Qt::WindowFullScreen)) && normalState() && size() != clientSize_) {
            restoring_ = true;
            QTimer::singleShot(1000, this, [this] {
                restoring_ = false;
                keepNormalSize();
            });
        }
        applySizeConstraints();
        keepNormalSize();
        // Minimizing the main window minimizes the application with it.
        Application* app = Application::instance();
        if (app && app->mainForm() == this && bool(old & Qt::WindowMinimized) != isMinimized())
            app->mainMinimized(isMinimized());
    }
    QWidget::changeEvent(e);
}

void Form::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    keepNormalSize();
}

void Form::keepNormalSize() {
    if (restoring_ && size() == clientSize_) restoring_ = false;
    if (!clientSize_.isValid() || !normalState() || size() == clientSize_ || snapPending_ || restoring_) return;
    snapPending_ = true;
    QTimer::singleShot(0, this, [this] {
        snapPending_ = false;
        if (normalState() && !restoring_ && size() != clientSize_) resize(clientSize_);
    });
}

void Form::showAndActivate() {
    if (!isVisible()) show();
    if (Application* app = Application::instance()) app->activate(this);
    else bringToFront(this);
}

// The outer frame is centred, then kept inside the work area (where panels leave room for
// windows), so that its title bar stays in reach. Before the window manager has framed the window
// its frame is asked for or guessed, so the window is placed again when the frame is known.
void Form::placeAtFirstShowing() {
    Application* app = Application::instance();
    Form* main = app && app->mainForm() != this ? app->mainForm() : nullptr;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect area;
    if (position_ == Position::DesktopCenter) area = screen->virtualGeometry();
    else if (position_ == Position::MainFormCenter) area = main ? outerFrame(main) : screen->virtualGeometry();
    if (!area.isValid()) return;
    const QRect bounds = screen->availableVirtualGeometry();
    if (!x11::active()) {
        move(centredFrameTopLeft(area, frameGeometry().size(), bounds));
        return;
    }
    // The window manager is asked for the frame before mapping, so that the window need not move
    // under a user's pointer once shown; without an answer, the main window's frame is the best guess.
    const std::optional<QMargins> told = x11::frameExtentsAhead(this, frameAnswerMs);
    frameGuessed_ = !told && x11::windowManagerRunning();
    const QMargins frame = told.value_or(main ? x11::frameExtents(main).value_or(QMargins()) : QMargins());
    const QPoint topLeft = centredFrameTopLeft(area, size().grownBy(frame), bounds);
    placedClient_ = topLeft + QPoint(frame.left(), frame.top());
    setGeometry(QRect(*placedClient_, size()));
}

void Form::setVisible(bool visible) {
    const bool firstShowing = visible && !shownBefore_;
    QWidget::setVisible(visible);
    if (firstShowing && frameGuessed_) settleAfterMapping();
}

// Placed with a guessed frame, the window is placed again as soon as the window manager has framed
// it, before any other event is handled, so that it has moved before a user can aim at it.
void Form::settleAfterMapping() {
    frameGuessed_ = false;
    if (!x11::waitForFrameExtents(this, settleMs) || !placedClient_ || !normalState()) return;
    placeAtFirstShowing();
    if (placedClient_) x11::waitForClientAt(this, *placedClient_, settleMs);
}

void Form::showEvent(QShowEvent* e) {
    if (!e->spontaneous()) {
        prepareNativeWindow();
        if (!shownBefore_) {
            shownBefore_ = true;
            if (position_ != Position::Designed) placeAtFirstShowing();
        }
    }
    QWidget::showEvent(e);
}

// Set on the native window before it maps, since window managers read them then.
void Form::prepareNativeWindow() {
    if (!x11::active()) return;
    if (x11::maximizeNeedsResize()) resizeForMaximize_ = true;
    x11::setMotifHints(this, fixedSizeWindowHints(resizeForMaximize_));
    Application* app = Application::instance();
    if (app && app->mainForm() != this) x11::skipTaskbar(this);
}

void Form::frameChanged() {
    const auto frame = x11::frameExtents(this);
    if (!frame || frame->isNull() || !placedClient_ || !normalState()) return;
    if (geometry().topLeft() == *placedClient_) placeAtFirstShowing();
    else placedClient_.reset();   // moved since: the user's place stays
}

void Form::allowedActionsChanged() {
    // A window manager that took maximizing away with the resize function (openbox does so)
    // gets it back: the normal size is then kept by going back to it.
    if (resizeForMaximize_ || !normalState()) return;
    const auto actions = x11::allowedActions(this);
    if (actions && maximizeNeedsResize(*actions)) {
        resizeForMaximize_ = true;
        x11::noteMaximizeNeedsResize();
        x11::setMotifHints(this, fixedSizeWindowHints(true));
    }
}

void Form::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    placedClient_.reset();   // a later showing keeps the place it had
    // Minimizing hides spontaneously; only a window that hides itself hands the activation on.
    if (!e->spontaneous())
        if (Application* app = Application::instance()) app->formHidden(this);
}

void Form::closeEvent(QCloseEvent* e) {
    e->accept();   // a window other than the main one only hides
    Application* app = Application::instance();
    if (app && app->mainForm() == this) QCoreApplication::quit();
}

} // namespace platform
