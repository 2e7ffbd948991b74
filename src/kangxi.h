#pragma once
// The main window: search bar, result list, entry view, page links and footer links.
#include "data/jet_connection.h"
#include "data/page_connection.h"
#include "data/query.h"
#include "globals.h"
#include "lookup/main_layout.h"
#include "platform/db_grid.h"
#include "platform/form.h"
#include "platform/link_label.h"

#include <QString>
#include <memory>
#include <vector>

class QGroupBox;
class QPlainTextEdit;
class QLineEdit;
class QPushButton;
class QFrame;
class QLabel;

// The indexes the Jet connection builds for the statements' lookups: the search (uc, zi; made
// once the window has been painted, or at the first search), the entry row (id) and the
// syllable pick (py, id).
std::vector<data::JetIndex> jetIndexes();
// The connection string of the Jet file: kangxi2.dbx in the program's folder (ending in a separator).
QString jetConnectionString(const QString& programFolder);

class TForm2 : public platform::Form {
    Q_OBJECT
public:
    static constexpr int designWidth = lookup::mainDesignSize.width();
    static constexpr int designHeight = lookup::mainDesignSize.height();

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

    // Data objects, owned by the window; each query is declared after the connection it runs on.
    const std::unique_ptr<data::JetConnection> ADOConnection1;
    const std::unique_ptr<data::Query> ADOQuery1;   // the result list
    const std::unique_ptr<data::Query> aq;          // the entry row
    const std::unique_ptr<data::PageConnection> c1;
    const std::unique_ptr<data::Query> q;           // the entry's pages

    // Controls, owned by their parent widgets.
    QGroupBox* GroupBox1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    platform::DbGrid* DBGrid1 = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button1 = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button4 = nullptr;
    platform::LinkLabel* kx = nullptr;
    platform::LinkLabel* dzd = nullptr;
    QFrame* Panel1 = nullptr;
    platform::LinkLabel* Label2 = nullptr;
    platform::LinkLabel* Label3 = nullptr;

    // The bounds of every control for the current client size.
    lookup::MainLayout layoutFor(QSize client) const;

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    bool event(QEvent* e) override;

private:
    void setUpPageConnection();
    void makeEntryView();
    void makeResultList();
    void makeSearchBar();
    void makeFooter();
    void setTabOrderAndFocus();
    void connectHandlers();
    void applyLayout();

    bool painted_ = false;
};
