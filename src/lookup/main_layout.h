#pragma once
// Where every control of the main window lies for a given client size.
#include <QRect>
#include <QSize>

namespace lookup {

// The client size the main window is designed for; larger sizes (maximized) stretch the anchored controls.
inline constexpr QSize mainDesignSize(763, 514);

// Bounds relative to each control's parent.
struct MainLayout {
    QRect GroupBox1, kx, dzd, Memo1;
    QRect GroupBox2, DBGrid1;
    QRect GroupBox3, Label1, Edit1, Button2, Button1, Button3, Button4;
    QRect Panel1, Label2, Label3;
};

// The auto-sized labels bring the sizes their texts take.
MainLayout mainLayout(QSize client, QSize label1Size, QSize label2Size, QSize label3Size);

} // namespace lookup
