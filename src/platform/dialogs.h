#pragma once
#include <QString>

namespace platform {

// Every message box of the program goes through this, so that tests can record instead of block.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // The default error box: caption, error icon, one OK button.
    virtual void error(const QString& caption, const QString& text) = 0;
    // The program's own warning: warning icon, one OK button.
    virtual void warning(const QString& text) = 0;
    // The style manager's "not found" box: error icon, one Close button.
    virtual void styleError(const QString& text) = 0;
};

// QMessageBox over the active window.
class MessageBoxDialogs : public Dialogs {
public:
    void error(const QString& caption, const QString& text) override;
    void warning(const QString& text) override;
    void styleError(const QString& text) override;
};

Dialogs& dialogs();
// Replaces the dialogs (nullptr: back to message boxes); returns the previous replacement.
Dialogs* setDialogs(Dialogs* d);

} // namespace platform
