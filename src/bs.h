#pragma once
// The radical index window: a button per radical of table kxbs, grouped under its stroke count;
// a pick lists the characters of that radical in the main window.
#include "data/query.h"
#include "globals.h"
#include "platform/form.h"
#include "platform/index_button.h"

#include <memory>

class QObject;
class QPushButton;

class Tfbs : public platform::Form {
    Q_OBJECT
public:
    static constexpr int designWidth = 701;
    static constexpr int designHeight = 461;

    explicit Tfbs(QWidget* parent = nullptr);
    ~Tfbs() override;

    // Handlers.
    void FormCreate();
    void Edit22Change(QObject* Sender);

    // Reads the radical table over the main window's Jet connection; stays open after the build.
    std::unique_ptr<data::Query> q1;

    // The radical and stroke-count buttons, in creation order (made now if the window has not shown yet).
    const QList<QPushButton*>& buttons() { return buttons_.buttons(); }

    void setVisible(bool visible) override;
    // Makes the buttons in the event loop's spare time, before the window is first shown.
    void makeButtonsInSpareTime() { buttons_.makeInSpareTime(); }

private:
    platform::IndexButtons buttons_{this};
};
