/*
 * Runs the pinyin index window: when the form is created it splits the syllable list, lays it out
 * as buttons and registers them, with a pick action only on syllable buttons. The buttons are made
 * when the window is first shown, and a pick looks up the characters through Form2, then hides the
 * window.
 */
#include "py.h"

#include "kangxi.h"
#include "lookup/index_layout.h"
#include "lookup/statements.h"
#include "lookup/syllables.h"
#include "platform/fonts.h"
#include "platform/guard.h"
#include "platform/index_button.h"

#include <QPushButton>

// Global handle to the window, filled in by the application's form creation.
Tfpy* fpy = nullptr;

Tfpy::Tfpy(QWidget* parent) : platform::Form(parent) {
    setObjectName(QStringLiteral("fpy"));
    setWindowTitle(QStringLiteral("拼音检索"));
    setClientSize(designWidth, designHeight);
    setPosition(Position::MainFormCenter);
    setFont(platform::tahoma(-11));
    // The captions just fit a 30- or 40-pixel button, as on the native buttons they were made for.
    setStyleSheet(QStringLiteral("QPushButton { padding: 0px; }"));
    // The handler is wrapped by platform::guarded before it is connected to created.
    connect(this, &Form::created, this, platform::guarded(this, &Tfpy::FormCreate));
}

void Tfpy::FormCreate() {
    const QStringList syllables = lookup::splitSyllables(lookup::syllableList);
    for (const lookup::IndexButton& b : lookup::layoutSyllables(syllables)) {
        if (b.kind == lookup::IndexButtonKind::Pick) buttons_.add(b, [this](QPushButton* button) { Edit22Change(button); });
        else buttons_.add(b);
    }
}

void Tfpy::setVisible(bool visible) {
    // The buttons are made before the base class shows the window, so they are there at its first
    // paint.
    if (visible) buttons_.make();
    platform::Form::setVisible(visible);
}

void Tfpy::Edit22Change(QObject* Sender) {
    // The sender must be a QPushButton: the cast result is used without a null check.
    const QString caption = qobject_cast<QPushButton*>(Sender)->text();
    Form2->bspy(lookup::sql::syllablePick, {caption});
    hide();
}
