#include "platform/application.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWindow>
#include <algorithm>

namespace platform {

namespace {
Application* current = nullptr;
QString folderOverride;
} // namespace

Application::Application() {
    current = this;
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &Application::onFocusWindowChanged);
    handOverTimer_.setSingleShot(true);
    handOverTimer_.setInterval(1500);
    connect(&handOverTimer_, &QTimer::timeout, this, &Application::endHandOver);
    qApp->installEventFilter(this);
}

Application::~Application() {
    destroyForms();
    if (current == this) current = nullptr;
}

Application* Application::instance() { return current; }

QString Application::programFolder() {
    if (!folderOverride.isEmpty()) return folderOverride;
    return QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

void Application::setProgramFolder(const QString& folder) {
    folderOverride = folder;
    if (!folderOverride.isEmpty() && !folderOverride.endsWith(QLatin1Char('/'))) folderOverride += QLatin1Char('/');
}

void Application::setTitle(const QString& title) {
    title_ = title;
    // The taskbar entry (the window class on X11) carries the title; window captions stay the windows' own.
    QCoreApplication::setApplicationName(title);
}

void Application::adopt(Form* f, std::function<void()> forget) {
    forms_.push_back(f);
    forget_.push_back(std::move(forget));
}

void Application::runCreate(Form* f) {
    emit f->created();   // its handlers are guarded slots: an error is shown, the window stays
}

Form* Application::mainForm() const { return forms_.empty() ? nullptr : forms_.front(); }

void Application::showMainForm() {
    Form* main = mainForm();
    if (!main) return;
    main->show();
    // Without a window manager nothing may report the activation: record it ourselves.
    activate(main);
}

int Application::run() {
    if (!mainForm()) return 0;
    QApplication::setQuitOnLastWindowClosed(false);   // the main window's close ends the loop
    showMainForm();
    QApplication::exec();
    return 0;
}

void Application::destroyForms() {
    while (!forms_.empty()) {
        Form* f = forms_.back();
        forms_.pop_back();
        std::function<void()> forget = std::move(forget_.back());
        forget_.pop_back();
        recent_.erase(std::remove(recent_.begin(), recent_.end(), f), recent_.end());
        if (active_ == f) active_ = nullptr;
        if (handOver_ == f) handOver_ = nullptr;
        delete f;
        if (forget) forget();
    }
}

Form* Application::formOf(QWindow* w) const {
    if (!w) return nullptr;
    for (Form* f : forms_)
        if (f->windowHandle() == w) return f;
    return nullptr;
}

void Application::onFocusWindowChanged(QWindow* w) {
    Form* f = formOf(w);
    // While we hand the activation on, a window manager may pass the focus through another of our
    // windows, or to none, before or after the one we chose (openbox falls back to the main
    // window, never to a window kept off the taskbar; fluxbox now and then reverts the focus after
    // ours): that is not an activation, and the chosen window asks again.
    if (handOver_ && f != handOver_ && (f || !w)) {
        if (handOverRetries_ > 0) {
            --handOverRetries_;
            bringToFront(handOver_);
        }
        return;
    }
    // Message boxes, tooltips and other applications (null) leave the record alone.
    if (f) recordActive(f);
}

void Application::endHandOver() {
    if (!handOver_) return;
    handOver_ = nullptr;
    // The window manager kept the focus elsewhere: the record follows it.
    Form* f = formOf(QGuiApplication::focusWindow());
    if (f && f->isVisible()) recordActive(f);
}

bool Application::eventFilter(QObject* watched, QEvent* e) {
    // A click into one of our windows activates it first, also where no window manager does.
    if (e->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        QWidget* top = static_cast<QWidget*>(watched)->window();
        const auto it = std::find(forms_.begin(), forms_.end(), top);
        if (it != forms_.end() && *it != active_) {
            activate(*it);
        }
    }
    return QObject::eventFilter(watched, e);
}

void Application::activate(Form* f) {
    handOver_ = nullptr;   // the latest activation is the one that counts
    bringToFront(f);
    recordActive(f);
}

void Application::recordActive(Form* f) {
    if (!f) return;
    recent_.erase(std::remove(recent_.begin(), recent_.end(), f), recent_.end());
    recent_.insert(recent_.begin(), f);
    if (active_ == f) return;
    active_ = f;
    emit f->activated();
}

void Application::mainMinimized(bool minimized) {
    if (minimized) {
        minimizedWithMain_.clear();
        for (Form* f : forms_) {
            if (f == mainForm() || !f->isVisible() || f->isMinimized()) continue;
            minimizedWithMain_.push_back(f);
            f->setWindowState(f->windowState() | Qt::WindowMinimized);
        }
        return;
    }
    for (const QPointer<Form>& f : minimizedWithMain_)
        if (f) f->setWindowState(f->windowState() & ~Qt::WindowMinimized);
    minimizedWithMain_.clear();
}

void Application::formHidden(Form* f) {
    if (active_ != f) return;
    for (Form* next : recent_) {
        if (next == f || !next->isVisible() || !next->isEnabled()) continue;
        activate(next);
        handOver_ = next;
        handOverRetries_ = 2;
        handOverTimer_.start();
        return;
    }
}

} // namespace platform
