#pragma once
#include "platform/form.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <vector>

class QWindow;

namespace platform {

// The application object: the title, window creation in order, the message loop, the default
// error box for exceptions, and the record of the active window.
// Works over an existing QApplication (the program's or a test's); one instance at a time.
class Application : public QObject {
    Q_OBJECT
public:
    Application();
    ~Application() override;   // frees the windows, the last created first

    static Application* instance();

    // The folder of the program's file, ending in a separator (the executable's path cut after
    // its last separator). Tests may point it elsewhere.
    static QString programFolder();
    static void setProgramFolder(const QString& folder);   // empty: back to the real one

    void setTitle(const QString& title);
    QString title() const { return title_; }

    // Makes the window, sets the reference, then runs its creation handler inside the guard: an
    // exception there is shown in the error box and the window is created all the same. An
    // exception from the constructor resets the reference and passes on.
    template <class W>
    void createForm(W*& reference) {
        reference = nullptr;
        W* w = new W();
        reference = w;
        adopt(w, [&reference] { reference = nullptr; });
        runCreate(w);
    }

    // Shows the main window (the first created) and runs the loop until it is closed. Returns 0.
    int run();
    // The first step of run(): shows and activates the main window.
    void showMainForm();

    Form* mainForm() const;
    const std::vector<Form*>& forms() const { return forms_; }

    // The record of the active window: the last of our windows that took the focus.
    Form* activeForm() const { return active_; }
    // Sets the record; the window emits activated when the record changes to it.
    void recordActive(Form* f);
    // Brings the window to the front, activates it and records it.
    void activate(Form* f);
    // An active window hid itself: activate the next visible window of ours, most recently active first.
    void formHidden(Form* f);
    // The main window was minimized or came back: the shown index windows follow it.
    void mainMinimized(bool minimized);
    // Frees every window now (also done by the destructor).
    void destroyForms();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void adopt(Form* f, std::function<void()> forget);
    void runCreate(Form* f);
    void onFocusWindowChanged(QWindow* w);
    Form* formOf(QWindow* w) const;
    void endHandOver();

    QString title_;
    std::vector<Form*> forms_;      // creation order
    std::vector<std::function<void()>> forget_;   // resets each global reference
    std::vector<Form*> recent_;     // most recently active first
    Form* active_ = nullptr;
    // The window that formHidden handed the activation to, until the focus arrives there (or the
    // timer gives up waiting).
    Form* handOver_ = nullptr;
    int handOverRetries_ = 0;
    QTimer handOverTimer_;
    std::vector<QPointer<Form>> minimizedWithMain_;
};

} // namespace platform
