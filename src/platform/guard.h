#pragma once
#include <QString>
#include <functional>

namespace platform {

// Runs a handler body; an exception that escapes it is shown in the default error box (caption:
// the application title, error icon, OK) and the application goes on. Returns false then.
bool guard(const std::function<void()>& body);

// The text the default error box shows for an exception message: a full stop is appended when the
// message's last character comes after "." in code order.
QString errorBoxText(const QString& message);

// Shows the default error box for a message (through the dialogs interface).
void showException(const QString& message);

} // namespace platform
