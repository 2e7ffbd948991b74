#pragma once
#include <QColor>
#include <QString>
#include <QStringList>

class QWidget;

namespace platform {

// The window styles: stored styles are Qt resources under :/styles/, each a style sheet whose
// first line declares its name ("/* style: <name> */"); a style is found by that name,
// case-insensitively.
class StyleManager {
public:
    // Selects the style for every window, present and future. When no style has that name:
    // returns false, and with showErrorDialog first shows "Style '<name>' not found".
    // A stored style that can't be read throws core::Error.
    static bool trySetStyle(const QString& name, bool showErrorDialog = true);
    static QStringList styleNames();
    static QString activeStyle();
};

// Which parts of a widget the active style paints. Parts left out keep the plain system look:
// its own text colour (setTextColor), the system face, a plain border.
enum StyleElement { seFont = 1, seClient = 2, seBorder = 4 };
using StyleElements = int;
constexpr StyleElements allStyleElements = seFont | seClient | seBorder;

void setStyleElements(QWidget* w, StyleElements elements);
StyleElements styleElements(const QWidget* w);
// The widget's own text colour (clMaroon, clNavy, clRed...); shown when seFont is left out.
// Use this rather than the palette: the active style sheet overrides palettes.
void setTextColor(QWidget* w, const QColor& c);

} // namespace platform
