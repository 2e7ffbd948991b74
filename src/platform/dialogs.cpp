/*
 * Every message box goes through one process-wide service, built on first use, whose default is
 * MessageBoxDialogs; setDialogs swaps in another Dialogs.
 */
#include "platform/dialogs.h"

#include "platform/replaceable.h"

#include <QApplication>
#include <QMessageBox>

namespace platform {

namespace {
Replaceable<Dialogs, MessageBoxDialogs>& service() {
    static Replaceable<Dialogs, MessageBoxDialogs> s;
    return s;
}

void show(QMessageBox::Icon icon, const QString& caption, const QString& text, QMessageBox::StandardButton button) {
    // Parented to whichever window is active, and exec blocks in a local event loop until the box
    // is closed.
    QMessageBox box(icon, caption, text, button, QApplication::activeWindow());
    box.exec();
}
} // namespace

void MessageBoxDialogs::error(const QString& caption, const QString& text) {
    show(QMessageBox::Critical, caption, text, QMessageBox::Ok);
}

void MessageBoxDialogs::warning(const QString& text) {
    show(QMessageBox::Warning, QStringLiteral("Warning"), text, QMessageBox::Ok);
}

void MessageBoxDialogs::styleError(const QString& text) {
    show(QMessageBox::Critical, QStringLiteral("Error"), text, QMessageBox::Close);
}

Dialogs& dialogs() { return service().get(); }

Dialogs* setDialogs(Dialogs* d) { return service().replace(d); }

} // namespace platform
