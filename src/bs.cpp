#include "bs.h"

#include "kangxi.h"
#include "lookup/index_layout.h"
#include "lookup/statements.h"
#include "platform/fonts.h"
#include "platform/guard.h"

#include <QPushButton>

Tfbs* fbs = nullptr;

Tfbs::Tfbs(QWidget* parent) : platform::Form(parent), q1(std::make_unique<data::Query>()) {
    setObjectName(QStringLiteral("fbs"));
    setWindowTitle(QStringLiteral("部首检索"));
    setClientSize(designWidth, designHeight);
    setPosition(Position::MainFormCenter);
    setFont(platform::tahoma(-11));
    // The captions just fit a 30- or 40-pixel button, as on the native buttons they were made for.
    setStyleSheet(QStringLiteral("QPushButton { padding: 0px; }"));
    connect(this, &Form::created, this, platform::guarded(this, &Tfbs::FormCreate));
}

Tfbs::~Tfbs() = default;

// Row by row, so that a row that can't be read ends the build with the buttons made so far.
void Tfbs::FormCreate() {
    q1->setConnection(Form2->ADOConnection1.get());
    q1->clearSql();
    q1->addSql(lookup::sql::radicalTable);
    q1->open();
    if (q1->recordCount() <= 0) return;
    lookup::RadicalLayout layout;
    while (!q1->eof()) {
        if (auto heading = layout.strokes(q1->fieldByName(QStringLiteral("bhs")))) buttons_.add(*heading);
        buttons_.add(layout.radical(q1->fieldByName(QStringLiteral("bs"))), [this](QPushButton* button) { Edit22Change(button); });
        q1->next();
    }
}

void Tfbs::setVisible(bool visible) {
    if (visible) buttons_.make();
    platform::Form::setVisible(visible);
}

void Tfbs::Edit22Change(QObject* Sender) {
    const QString caption = qobject_cast<QPushButton*>(Sender)->text();
    Form2->bspy(lookup::sql::radicalPick, {caption});
    hide();
}
