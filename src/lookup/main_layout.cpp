/*
 * Places every main-window control for a given client size. dW and dH are how far the client
 * exceeds the design size. Right-anchored controls widen by dW and bottom-anchored ones lengthen
 * or move by dH, while the rest keep fixed bounds.
 */
#include "lookup/main_layout.h"

namespace lookup {

MainLayout mainLayout(QSize client, QSize label1Size, QSize label2Size, QSize label3Size) {
    // A client of 863×614 gives dW = dH = 100, making Memo1 631×457; a client smaller than the
    // design size gives negative values.
    const int dW = client.width() - mainDesignSize.width();
    const int dH = client.height() - mainDesignSize.height();
    MainLayout l;
    l.GroupBox3 = QRect(8, 8, 742 + dW, 57);
    l.Label1 = QRect(QPoint(67, 21), label1Size);
    l.Edit1 = QRect(167, 18, 90, 27);
    l.Button2 = QRect(616, 14, 89, 35);
    l.Button1 = QRect(280, 14, 89, 35);
    l.Button3 = QRect(392, 14, 89, 35);
    l.Button4 = QRect(503, 14, 89, 35);
    l.GroupBox2 = QRect(8, 67, 185, 421 + dH);
    l.DBGrid1 = QRect(16, 20, 153, 393 + dH);
    l.GroupBox1 = QRect(199, 67, 552 + dW, 421 + dH);
    l.Memo1 = QRect(8, 20, 531 + dW, 357 + dH);
    l.dzd = QRect(8, 386 + dH, 260, 32);
    l.kx = QRect(300, 386 + dH, 241, 32);
    // Follows the client directly rather than dW and dH: the bottom 25 pixels at full width.
    l.Panel1 = QRect(0, client.height() - 25, client.width(), 25);
    l.Label3 = QRect(QPoint(10, 5), label3Size);
    l.Label2 = QRect(QPoint(622 + dW, 5), label2Size);
    return l;
}

} // namespace lookup
