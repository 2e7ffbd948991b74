#pragma once
// The pinyin index window: a button per syllable, grouped under its initial; a pick lists the
// characters of that syllable in the main window.
#include "globals.h"
#include "platform/form.h"
#include "platform/index_button.h"

class QObject;
class QPushButton;

class Tfpy : public platform::Form {
    Q_OBJECT
public:
    static constexpr int designWidth = 875;
    static constexpr int designHeight = 602;

    explicit Tfpy(QWidget* parent = nullptr);

    // Handlers.
    void FormCreate();
    void Edit22Change(QObject* Sender);

    // The syllable and heading buttons, in creation order (made now if the window has not shown yet).
    const QList<QPushButton*>& buttons() { return buttons_.buttons(); }

    void setVisible(bool visible) override;
    // Makes the buttons in the event loop's spare time, before the window is first shown.
    void makeButtonsInSpareTime() { buttons_.makeInSpareTime(); }

private:
    platform::IndexButtons buttons_{this};
};
