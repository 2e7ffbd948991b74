#include "platform/dialogs.h"

#include <QApplication>
#include <QMessageBox>

namespace platform {

namespace {
Dialogs* replacement = nullptr;

void show(QMessageBox::Icon icon, const QString& caption, const QString& text, QMessageBox::StandardButton button) {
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

Dialogs& dialogs() {
    static MessageBoxDialogs boxes;
    return replacement ? *replacement : boxes;
}

Dialogs* setDialogs(Dialogs* d) {
    Dialogs* previous = replacement;
    replacement = d;
    return previous;
}

} // namespace platform
