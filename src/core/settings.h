#pragma once
#include <QSettings>

namespace core {

// The program's settings file (INI, user scope, organisation "Telvarin", application "telvarin").
// Each layer reads its own keys; nothing is written by the program.
QSettings settings();

} // namespace core
