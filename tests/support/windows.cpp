#include "support/windows.h"

#include "data/jet_connection.h"
#include "kangxi.h"
#include "platform/form.h"
#include "startup.h"

#include <QApplication>
#include <QFile>
#include <QTest>

namespace support {

// setDialogs returns the handler it replaces; the destructor installs that handler again, so
// nested recorders unwind in order.
RecordingDialogs::RecordingDialogs() : previous_(platform::setDialogs(this)) {}
RecordingDialogs::~RecordingDialogs() { platform::setDialogs(previous_); }
void RecordingDialogs::error(const QString& caption, const QString& text) { boxes.push_back({"error", caption, text}); }
void RecordingDialogs::warning(const QString& text) { boxes.push_back({"warning", QString(), text}); }
void RecordingDialogs::styleError(const QString& text) { boxes.push_back({"style", QString(), text}); }

QStringList RecordingDialogs::errors() const {
    QStringList out;
    for (const Box& b : boxes)
        if (b.kind == QLatin1String("error")) out << b.text;
    return out;
}

RecordingOpener::RecordingOpener() : previous_(platform::setUrlOpener(this)) {}
RecordingOpener::~RecordingOpener() { platform::setUrlOpener(previous_); }
void RecordingOpener::open(const QString& address) { addresses << address; }

StartedApp::StartedApp(const Files& setup) {
    // A given jetFile takes precedence over jet; with neither, no Jet file is written beside the
    // program.
    if (!setup.jetFile.isEmpty()) QFile::copy(setup.jetFile, jetPath());
    else if (setup.jet) fixtures::writeJetFile(jetPath(), *setup.jet);
    if (setup.pages) fixtures::writePageFile(pagePath(), *setup.pages, setup.pageKey);
    // The current folder is kept apart from the program folder, so the page file can be found only
    // through the current folder.
    cd_ = std::make_unique<fixtures::ScopedCurrentDir>(current_.path());
    platform::Application::setProgramFolder(program_.folder());
    if (setup.openAhead)
        data::JetConnection::openAhead(jetConnectionString(program_.folder()), jetIndexes(),
                                       {QStringLiteral("kangxi"), QStringLiteral("kxbs")});
    app_ = std::make_unique<platform::Application>();
    // Runs only after both folders are set, because start-up opens its files through them.
    startUp(*app_);
    if (setup.show) {
        app_->showMainForm();
        settle();
    }
}

StartedApp::~StartedApp() {
    app_.reset();   // frees fbs, fpy, Form2 and resets the references
    // The program folder is cleared after the application is gone, and the current folder is
    // restored last.
    platform::Application::setProgramFolder(QString());
    cd_.reset();
}

TForm2* StartedApp::main() const { return Form2; }

QString shown(QString text) { return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

void settle() {
    // Several passes also deliver the events that were posted while earlier ones were being
    // handled.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

void activate(QWidget* w) {
    platform::bringToFront(w);
    settle();
}

} // namespace support
