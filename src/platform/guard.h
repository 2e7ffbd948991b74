#pragma once
#include <QString>
#include <functional>
#include <utility>

namespace platform {

// Runs a handler body; an exception that escapes it is shown in the default error box (caption:
// the application title, error icon, OK) and the application goes on. Returns false then.
bool guard(const std::function<void()>& body);

// A slot that runs a handler inside guard. Qt must not be unwound through a signal's emission, so
// every handler that may throw is connected through this and its error stays in the slot.
template <class F>
auto guarded(F handler) {
    return [handler = std::move(handler)] { guard(handler); };
}
template <class Object, class Class>
auto guarded(Object* object, void (Class::*handler)()) {
    return [object, handler] { guard([&] { (object->*handler)(); }); };
}

// The text the default error box shows for an exception message: a full stop is appended when the
// message's last character comes after "." in code order.
QString errorBoxText(const QString& message);

// Shows the default error box for a message (through the dialogs interface).
void showException(const QString& message);

} // namespace platform
