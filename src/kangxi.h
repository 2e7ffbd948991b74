#pragma once
// The main window: search bar, result list, entry view, page links and footer links.
#include "data/jet_connection.h"
#include "data/page_connection.h"
#include "data/query.h"
#include "globals.h"
#include "platform/db_grid.h"
#include "platform/form.h"
#include "platform/link_label.h"

#include <QRect>
#include <QString>
#include <vector>

class QGroupBox;
class QPlainTextEdit;
class QLineEdit;
class QPushButton;
class QFrame;
class QLabel;

// Where every control of the main window lies for a given client size (the anchors of the
// designed 763 x 514 layout). Positions are relative to each control's parent.
struct MainLayout {
    QRect GroupBox1, kx, dzd, Memo1;
    QRect GroupBox2, DBGrid1;
    QRect GroupBox3, Label1, Edit1, Button2, Button1, Button3, Button4;
    QRect Panel1, Label2, Label3;
};
// The auto-sized labels bring the sizes their texts take.
MainLayout mainLayout(QSize client, QSize label1Size, QSize label2Size, QSize label3Size);

class TForm2 : public platform::Form {
    Q_OBJECT
public:
    static constexpr int designWidth = 763;
    static constexpr int designHeight = 514;

    explicit TForm2(QWidget* parent = nullptr);
    ~TForm2() override;

    // The list routine: replaces the result list's statement with s (values bound in '?' order),
    // opens it (which loads the first row's entry) and sets the column widths 56 and 70.
    void bspy(const QString& s, const std::vector<QString>& params = {});

    // Handlers.
    void FormCreate();
    void FormActivate();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Edit1KeyPress(QChar& key);
    void ADOQuery1AfterScroll();
    void DBGrid1CellClick();
    void kxClick();
    void dzdClick();
    void Label2Click();

    // Components (owned by the window).
    data::JetConnection* ADOConnection1;
    data::Query* ADOQuery1;
    data::Query* aq;
    data::PageConnection* c1;
    data::Query* q;

    QGroupBox* GroupBox1;
    QPlainTextEdit* Memo1;
    QGroupBox* GroupBox2;
    platform::DbGrid* DBGrid1;
    QGroupBox* GroupBox3;
    QLineEdit* Edit1;
    QPushButton* Button2;
    QPushButton* Button1;
    QLabel* Label1;
    QPushButton* Button3;
    QPushButton* Button4;
    platform::LinkLabel* kx;
    platform::LinkLabel* dzd;
    QFrame* Panel1;
    platform::LinkLabel* Label2;
    platform::LinkLabel* Label3;

    // The bounds of every control for the current client size.
    MainLayout layoutFor(QSize client) const;

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void applyLayout();
};
