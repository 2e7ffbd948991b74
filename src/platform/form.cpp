#include "platform/form.h"

#include "platform/application.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

namespace platform {

void bringToFront(QWidget* w) {
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) w->raise();
    w->activateWindow();
}

Form::Form(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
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
// size is kept by a minimum and by going back to it after any other resize in the normal state.
void Form::applySizeConstraints() {
    if (!clientSize_.isValid()) return;
    setMinimumSize(normalState() ? clientSize_ : QSize(0, 0));
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void Form::changeEvent(QEvent* e) {
    if (e->type() == QEvent::WindowStateChange) {
        applySizeConstraints();
        keepNormalSize();
        // Minimizing the main window minimizes the application with it.
        Application* app = Application::instance();
        const auto old = static_cast<QWindowStateChangeEvent*>(e)->oldState();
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
    if (!clientSize_.isValid() || !normalState() || size() == clientSize_ || snapPending_) return;
    snapPending_ = true;
    QTimer::singleShot(0, this, [this] {
        snapPending_ = false;
        if (normalState() && size() != clientSize_) resize(clientSize_);
    });
}

void Form::showAndActivate() {
    if (!isVisible()) show();
    bringToFront(this);
    if (Application* app = Application::instance()) app->recordActive(this);
}

void Form::placeAtFirstShowing() {
    QRect outer = frameGeometry();
    QRect area;
    if (position_ == Position::DesktopCenter) {
        if (QScreen* s = QGuiApplication::primaryScreen()) area = s->virtualGeometry();
    } else if (position_ == Position::MainFormCenter) {
        Application* app = Application::instance();
        Form* main = app ? app->mainForm() : nullptr;
        if (main && main != this) area = main->frameGeometry();
        else if (QScreen* s = QGuiApplication::primaryScreen()) area = s->virtualGeometry();
    }
    if (!area.isValid()) return;
    int left = area.left() + area.width() / 2 - outer.width() / 2;
    int top = area.top() + area.height() / 2 - outer.height() / 2;
    if (position_ == Position::DesktopCenter) {
        left = std::max(left, area.left());
        top = std::max(top, area.top());
    }
    move(left, top);
}

void Form::showEvent(QShowEvent* e) {
    if (!shownBefore_ && !e->spontaneous()) {
        shownBefore_ = true;
        if (position_ != Position::Designed) placeAtFirstShowing();
    }
    QWidget::showEvent(e);
}

void Form::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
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
