#include "kangxi.h"

#include "bs.h"
#include "data/settings.h"
#include "lookup/entry.h"
#include "lookup/intro.h"
#include "lookup/links.h"
#include "lookup/search_text.h"
#include "lookup/statements.h"
#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/fonts.h"
#include "platform/guard.h"
#include "platform/settings.h"
#include "platform/style.h"
#include "platform/url_opener.h"
#include "py.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <limits>

TForm2* Form2 = nullptr;

namespace {
const QColor clMaroon(0x80, 0x00, 0x00);
const QColor clNavy(0x00, 0x00, 0x80);
}

// A radical pick scans kangxi in about 3 ms; its index would cost more than that when the
// table is filled.
std::vector<data::JetIndex> jetIndexes() {
    return {{QStringLiteral("kangxi"), {QStringLiteral("uc")}, true},
            {QStringLiteral("kangxi"), {QStringLiteral("zi")}, true},
            {QStringLiteral("kangxi"), {QStringLiteral("id")}},
            {QStringLiteral("py"), {QStringLiteral("py"), QStringLiteral("id")}}};
}

QString jetConnectionString(const QString& programFolder) {
    return data::JetConnection::connectionStringFor(programFolder + QStringLiteral("kangxi2.dbx"));
}

TForm2::TForm2(QWidget* parent)
    : platform::Form(parent),
      ADOConnection1(std::make_unique<data::JetConnection>()),
      ADOQuery1(std::make_unique<data::Query>(ADOConnection1.get())),
      aq(std::make_unique<data::Query>(ADOConnection1.get())),
      c1(std::make_unique<data::PageConnection>()),
      q(std::make_unique<data::Query>(c1.get())) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Telvarin"));
    setFont(platform::tahoma(-11));
    setPosition(Position::DesktopCenter);

    ADOConnection1->setIndexes(jetIndexes());
    setUpPageConnection();
    makeEntryView();
    makeResultList();
    makeSearchBar();
    makeFooter();
    setTabOrderAndFocus();
    connectHandlers();

    setClientSize(designWidth, designHeight);
    applyLayout();
}

TForm2::~TForm2() = default;

// The page file's provider and the options known before start-up; the key follows in FormCreate.
void TForm2::setUpPageConnection() {
    c1->setProviderName(QStringLiteral("SQLite"));
    c1->setDatabase(QStringLiteral("kangxi.dbx"));
    c1->setSpecificOption(QStringLiteral("SQLite.Direct"), QStringLiteral("True"));
    c1->setSpecificOption(QStringLiteral("SQLite.UseUnicode"), QStringLiteral("True"));
    c1->setRequiredTable(lookup::sql::pageTable, lookup::sql::pageColumns);
}

// The entry view: the entry text under the frame caption, and the two page labels below it.
void TForm2::makeEntryView() {
    GroupBox1 = new QGroupBox(QStringLiteral(" Telvarin "), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    kx = new platform::LinkLabel(GroupBox1);
    kx->setObjectName(QStringLiteral("kx"));
    dzd = new platform::LinkLabel(GroupBox1);
    dzd->setObjectName(QStringLiteral("dzd"));
    for (platform::LinkLabel* l : {kx, dzd}) {
        l->setFont(platform::tahoma(25));
        l->setCursor(Qt::PointingHandCursor);
        platform::setStyleElements(l, 0);
        platform::setTextColor(l, clMaroon);
    }
    kx->setCaption(QStringLiteral("《康熙字典》P"));
    dzd->setCaption(QStringLiteral("《汉语大字典》P"));
    Memo1 = new QPlainTextEdit(QStringLiteral("Memo1"), GroupBox1);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setFont(platform::tahoma(-16));
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setTabChangesFocus(true);
}

// The result list over ADOQuery1. The grid attaches to the query before the window's own
// afterScroll listener (connectHandlers), so it is on the new row when the entry loads.
void TForm2::makeResultList() {
    const QFont font16 = platform::tahoma(-16);
    GroupBox2 = new QGroupBox(QStringLiteral("检索结果"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    DBGrid1 = new platform::DbGrid(GroupBox2);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setFont(font16);
    DBGrid1->horizontalHeader()->setFont(font16);
    DBGrid1->setDataSet(ADOQuery1.get());
}

// The search bar: the search box and the four buttons.
void TForm2::makeSearchBar() {
    GroupBox3 = new QGroupBox(QStringLiteral("汉字检索"), this);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    Label1 = new QLabel(QStringLiteral("请输入汉字:"), GroupBox3);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(GroupBox3);
    Edit1->setMaxLength(std::numeric_limits<int>::max());  // the search box has no length limit
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Button2 = new QPushButton(QStringLiteral("刷新列表"), GroupBox3);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button1 = new QPushButton(QStringLiteral("查找汉字"), GroupBox3);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button3 = new QPushButton(QStringLiteral("部首检索"), GroupBox3);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button4 = new QPushButton(QStringLiteral("拼音检索"), GroupBox3);
    Button4->setObjectName(QStringLiteral("Button4"));
    const QFont font16 = platform::tahoma(-16);
    for (QWidget* w : std::initializer_list<QWidget*>{Label1, Edit1, Button2, Button1, Button3, Button4}) w->setFont(font16);
    for (QPushButton* b : {Button2, Button1, Button3, Button4}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    Label1->setToolTip(QStringLiteral("支持Unicode和汉字检索"));
    Edit1->setToolTip(QStringLiteral("请输入Unicode或汉字，支持Unicode检索"));
    Button1->setToolTip(QStringLiteral("支持Unicode和汉字检索"));
    Label1->adjustSize();
}

// The footer: the two links on a raised panel along the bottom edge.
void TForm2::makeFooter() {
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(1);
    Label2 = new platform::LinkLabel(Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label3 = new platform::LinkLabel(Panel1);
    Label3->setObjectName(QStringLiteral("Label3"));
    for (platform::LinkLabel* l : {Label2, Label3}) {
        l->setFont(platform::tahoma(-12));
        l->setCursor(Qt::PointingHandCursor);
        l->setAutoSize(true);
        platform::setStyleElements(l, 0);
    }
    platform::setTextColor(Label2, clNavy);
    platform::setTextColor(Label3, clMaroon);
    Label2->setCaption(QStringLiteral("《Morvalen》其他作品"));
    Label3->setCaption(QStringLiteral("《Morvalen》官网"));
}

// Tab order: Memo1, DBGrid1, Edit1, Button2, Button1, Button3, Button4; the entry view starts with the focus.
void TForm2::setTabOrderAndFocus() {
    setTabOrder(Memo1, DBGrid1);
    setTabOrder(DBGrid1, Edit1);
    setTabOrder(Edit1, Button2);
    setTabOrder(Button2, Button1);
    setTabOrder(Button1, Button3);
    setTabOrder(Button3, Button4);
    Memo1->setFocus();
}

// Every handler runs inside the guard, which shows what escapes it in the default error box. The
// entry load is not guarded here: its failure is handed to the list query and passes out of the
// opening or move that moved the row.
void TForm2::connectHandlers() {
    connect(this, &Form::created, this, platform::guarded(this, &TForm2::FormCreate));
    connect(this, &Form::activated, this, platform::guarded(this, &TForm2::FormActivate));
    connect(ADOQuery1.get(), &data::Query::afterScroll, this,
            ADOQuery1->failingInto([this] { ADOQuery1AfterScroll(); }));
    connect(DBGrid1, &platform::DbGrid::cellClicked, this, platform::guarded(this, &TForm2::DBGrid1CellClick));
    auto bind = [this](auto* sender, auto signal, void (TForm2::*handler)()) {
        connect(sender, signal, this, platform::guarded(this, handler));
    };
    bind(Button1, &QPushButton::clicked, &TForm2::Button1Click);
    bind(Button2, &QPushButton::clicked, &TForm2::Button2Click);
    bind(Button3, &QPushButton::clicked, &TForm2::Button3Click);
    bind(Button4, &QPushButton::clicked, &TForm2::Button4Click);
    bind(kx, &platform::LinkLabel::clicked, &TForm2::kxClick);
    bind(dzd, &platform::LinkLabel::clicked, &TForm2::dzdClick);
    bind(Label2, &platform::LinkLabel::clicked, &TForm2::Label2Click);
    bind(Label3, &platform::LinkLabel::clicked, &TForm2::Label2Click);
    Edit1->installEventFilter(this);
}

lookup::MainLayout TForm2::layoutFor(QSize client) const {
    return lookup::mainLayout(client, Label1->sizeHint(), Label2->sizeHint(), Label3->sizeHint());
}

void TForm2::applyLayout() {
    const lookup::MainLayout l = layoutFor(size());
    GroupBox1->setGeometry(l.GroupBox1);
    kx->setGeometry(l.kx);
    dzd->setGeometry(l.dzd);
    Memo1->setGeometry(l.Memo1);
    GroupBox2->setGeometry(l.GroupBox2);
    DBGrid1->setGeometry(l.DBGrid1);
    GroupBox3->setGeometry(l.GroupBox3);
    Label1->setGeometry(l.Label1);
    Edit1->setGeometry(l.Edit1);
    Button2->setGeometry(l.Button2);
    Button1->setGeometry(l.Button1);
    Button3->setGeometry(l.Button3);
    Button4->setGeometry(l.Button4);
    Panel1->setGeometry(l.Panel1);
    Label2->setGeometry(l.Label2);
    Label3->setGeometry(l.Label3);
}

void TForm2::resizeEvent(QResizeEvent* e) {
    platform::Form::resizeEvent(e);
    applyLayout();
}

namespace {
const QEvent::Type buildIndexesEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
}

// The search's indexes and the index windows' buttons cost tens of milliseconds: made once the
// window has been painted, in the loop's spare time (low priority), unless needed first.
bool TForm2::event(QEvent* e) {
    if (e->type() == QEvent::Paint && !painted_) {
        painted_ = true;
        QCoreApplication::postEvent(this, new QEvent(buildIndexesEvent), Qt::LowEventPriority);
        if (fpy) fpy->makeButtonsInSpareTime();
        if (fbs) fbs->makeButtonsInSpareTime();
    } else if (e->type() == buildIndexesEvent) {
        platform::guard([this] { ADOConnection1->buildIndexes(); });
        return true;
    }
    return platform::Form::event(e);
}

bool TForm2::eventFilter(QObject* watched, QEvent* e) {
    if (watched == Edit1 && e->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(e)->text();
        for (QChar ch : text) platform::guard([&] { Edit1KeyPress(ch); });
        // The character goes on to the edit's own handling.
    }
    return platform::Form::eventFilter(watched, e);
}

// Start-up set-up of the main window.
void TForm2::FormCreate() {
    Memo1->setPlainText(QString());
    setWindowTitle(QStringLiteral("Morvalen之《Telvarin》"));
    Label3->setCaption(QStringLiteral("《Morvalen》官网"));
    Label2->setCaption(QStringLiteral("《Morvalen》其他作品"));
    applyLayout();
    Label2->setVisible(true);
    Label3->setVisible(true);
    c1->setSpecificOption(QStringLiteral("EncryptionAlgorithm"), QStringLiteral("leAES256"));
    c1->setSpecificOption(QStringLiteral("EncryptionKey"), data::pageKey());
    c1->deriveKeyAhead();  // done while the Jet file loads; the first entry load waits for it
    ADOConnection1->setConnectionString(jetConnectionString(platform::Application::programFolder()));
    ADOConnection1->setConnected(true);
    bspy(lookup::sql::listAllAtStartup);
}

void TForm2::bspy(const QString& s, const std::vector<QString>& params) {
    ADOQuery1->clearSql();
    ADOQuery1->addSql(s);
    ADOQuery1->setParams(params);
    ADOQuery1->open();
    DBGrid1->setColumnWidth(0, 56);
    DBGrid1->setColumnWidth(1, 70);
}

void TForm2::Button2Click() { bspy(lookup::sql::listAll); }

// The entry load for the list's current row. Each change shows the moment it is made, so that a
// failure leaves what was already written.
void TForm2::ADOQuery1AfterScroll() {
    const QString id = DBGrid1->field0();
    if (id.isEmpty()) return;
    aq->clearSql();
    aq->addSql(lookup::sql::entryRow);
    aq->setParams({id});
    aq->open();
    if (aq->recordCount() > 0) {
        const QString zi = aq->fieldByName(QStringLiteral("zi"));
        GroupBox1->setTitle(lookup::entryCaption(zi));
        const QString yin = aq->fieldByName(QStringLiteral("yin"));
        const QString uc = aq->fieldByName(QStringLiteral("uc"));
        const QString lu = aq->fieldByName(QStringLiteral("lu"));
        const QString shu = lu.isEmpty() ? QString() : aq->fieldByName(QStringLiteral("shu"));
        const lookup::EntryHead head = lookup::composeEntry(zi, yin, uc, lu, shu);
        q->clearSql();
        q->addSql(lookup::sql::pageRow);
        q->setParams({id});
        q->open();
        lookup::PageSink sink;
        sink.kangxiLabel = [this](const std::optional<QString>& c) { if (c) kx->setCaption(*c); };
        sink.daZidianLabel = [this](const std::optional<QString>& c) { if (c) dzd->setCaption(*c); };
        sink.entryText = [this](const QString& text) { Memo1->setPlainText(text); };
        lookup::composePages(head.body, zi, q->fieldByName(QStringLiteral("a")), q->fieldByName(QStringLiteral("b")),
                             q->fieldByName(QStringLiteral("d")), sink);
    }
    aq->close();
}

void TForm2::DBGrid1CellClick() { ADOQuery1AfterScroll(); }

void TForm2::Edit1KeyPress(QChar& key) {
    if (key == QChar(13)) Button1->click();
}

void TForm2::Button1Click() {
    const std::optional<QString> t = lookup::searchTerm(Edit1->text());
    if (!t) {
        platform::dialogs().warning(lookup::emptySearchWarning);
        return;
    }
    ADOConnection1->buildIndexes();
    ADOQuery1->clearSql();
    ADOQuery1->addSql(lookup::sql::search);
    ADOQuery1->setParams({*t, *t});
    ADOQuery1->open();
    DBGrid1->setColumnWidth(0, 60);
    DBGrid1->setColumnWidth(1, 80);
}

void TForm2::Button3Click() { fbs->showAndActivate(); }

void TForm2::Button4Click() { fpy->showAndActivate(); }

void TForm2::kxClick() {
    platform::urlOpener().open(lookup::kangxiPageAddress(platform::webHost(), kx->text()));
}

void TForm2::dzdClick() {
    platform::urlOpener().open(lookup::daZidianPageAddress(platform::webHost(), dzd->text()));
}

void TForm2::Label2Click() { platform::urlOpener().open(lookup::homeAddress(platform::webHost())); }

// The introduction: the file in the current folder, read anew each time, else the built-in text.
void TForm2::FormActivate() {
    if (const std::optional<QByteArray> bytes = platform::readFileIfPresent(lookup::introFileName)) {
        Memo1->setPlainText(lookup::decodeIntroduction(*bytes));
        return;
    }
    Memo1->setPlainText(lookup::builtInIntroduction());
}
