#pragma once
// The main window's layout as a list, so that a table of expected bounds can be compared control by control.
#include "lookup/main_layout.h"

#include <QRect>
#include <vector>

namespace support {

// Every control's bounds, in the order of MainLayout's members.
inline std::vector<QRect> rects(const lookup::MainLayout& l) {
    return {l.GroupBox1, l.kx,      l.dzd,     l.Memo1,   l.GroupBox2, l.DBGrid1, l.GroupBox3, l.Label1,
            l.Edit1,     l.Button2, l.Button1, l.Button3, l.Button4,   l.Panel1,  l.Label2,    l.Label3};
}
inline const char* const layoutNames[] = {"GroupBox1", "kx",     "dzd",     "Memo1",   "GroupBox2", "DBGrid1",
                                          "GroupBox3", "Label1", "Edit1",   "Button2", "Button1",   "Button3",
                                          "Button4",   "Panel1", "Label2",  "Label3"};

} // namespace support
