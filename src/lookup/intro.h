#pragma once
// The introduction that fills the entry view when the main window becomes active.
#include <QByteArray>
#include <QString>

namespace lookup {

// Looked for in the current folder; when present it replaces the built-in text.
inline const QString introFileName = QStringLiteral("Morvalen.txt");

// Both built-in paragraphs, each as a line ending in CR LF (the first with its own CR LF before).
QString builtInIntroduction();

// A file's bytes as text: a signature chooses UTF-8 / UTF-16LE / UTF-16BE and is dropped, else
// CP936 (GBK); every line break (CR LF, CR, LF) becomes CR LF, nothing added.
QString decodeIntroduction(const QByteArray& bytes);

} // namespace lookup
