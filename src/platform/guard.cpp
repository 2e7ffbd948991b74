/*
 * Catches whatever a handler body throws and shows it in the error box, captioned with the
 * application title or, without an Application, the application name.
 */
#include "platform/guard.h"

#include "core/error.h"
#include "platform/application.h"
#include "platform/dialogs.h"

#include <QCoreApplication>
#include <exception>

namespace platform {

QString errorBoxText(const QString& message) {
    // For example, "Disk full" ends in 'l' and becomes "Disk full.", while "Done!" ends in '!',
    // which comes before '.', and stays as it is.
    if (!message.isEmpty() && message.back() > QLatin1Char('.')) return message + QLatin1Char('.');
    return message;
}

void showException(const QString& message) {
    const Application* app = Application::instance();
    const QString caption = app ? app->title() : QCoreApplication::applicationName();
    dialogs().error(caption, errorBoxText(message));
}

bool guard(const std::function<void()>& body) {
    try {
        body();
        return true;
    } catch (const core::Error& e) {
        showException(e.message());
    } catch (const std::exception& e) {
        showException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        showException(QStringLiteral("Unknown exception"));
    }
    return false;
}

} // namespace platform
