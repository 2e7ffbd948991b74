#pragma once
// The application started on small database files, with every message box and every web address
// recorded instead of shown, for tests that drive the real windows.
#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/url_opener.h"
#include "support/fixtures.h"
#include "support/qt_printers.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class TForm2;
class QWidget;

namespace support {

struct Box {
    QString kind;      // "error", "warning", "style"
    QString caption;   // error boxes only
    QString text;
};

// Records the boxes that would be shown; installed for its lifetime.
class RecordingDialogs : public platform::Dialogs {
public:
    RecordingDialogs();
    ~RecordingDialogs() override;
    void error(const QString& caption, const QString& text) override;
    void warning(const QString& text) override;
    void styleError(const QString& text) override;

    std::vector<Box> boxes;
    QStringList errors() const;      // texts of the error boxes
    void clear() { boxes.clear(); }

private:
    platform::Dialogs* previous_;
};

// Records the addresses that would go to the browser; installed for its lifetime.
class RecordingOpener : public platform::UrlOpener {
public:
    RecordingOpener();
    ~RecordingOpener() override;
    void open(const QString& address) override;
    QStringList addresses;

private:
    platform::UrlOpener* previous_;
};

// What the started application finds: the Jet file beside the program, the page file in the
// current folder (none: the file is absent), and optionally an introduction file there.
struct Files {
    std::optional<fixtures::JetData> jet = fixtures::smallJet();
    QString jetFile = {};  // when set, this file is copied as the Jet file instead
    std::optional<std::vector<fixtures::PageRow>> pages = fixtures::smallPages();
    QString pageKey = QStringLiteral("Kirv2630418Tq");
    bool show = true;   // show the main window as the message loop would
    bool openAhead = false;  // start reading the Jet file on a worker first, as the program's entry does
};

// Runs the program's start-up (style, title, the three windows) on files written from a Files,
// with the program folder and the current folder kept apart. Everything is undone at the end.
class StartedApp {
public:
    explicit StartedApp(const Files& setup = Files());
    ~StartedApp();

    TForm2* main() const;
    platform::Application& app() { return *app_; }
    RecordingDialogs& dialogs() { return dialogs_; }
    RecordingOpener& opener() { return opener_; }
    QString programFolder() const { return program_.folder(); }
    QString currentFolder() const { return current_.folder(); }
    QString jetPath() const { return program_.file(QStringLiteral("kangxi2.dbx")); }
    QString pagePath() const { return current_.file(QStringLiteral("kangxi.dbx")); }

private:
    RecordingDialogs dialogs_;
    RecordingOpener opener_;
    fixtures::TempDir program_;
    fixtures::TempDir current_;
    std::unique_ptr<fixtures::ScopedCurrentDir> cd_;
    std::unique_ptr<platform::Application> app_;
};

// The text a QPlainTextEdit shows for a text with CR LF line ends.
QString shown(QString text);
// Lets queued events (activation, focus) arrive.
void settle();
// Makes a window the active one, as a click into it would.
void activate(QWidget* w);

} // namespace support
