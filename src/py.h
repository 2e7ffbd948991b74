#pragma once
// The pinyin index window: a button per syllable, grouped under its initial; a pick lists the
// characters of that syllable in the main window.
#include "globals.h"
#include "platform/form.h"

class QObject;

class Tfpy : public platform::Form {
    Q_OBJECT
public:
    static constexpr int designWidth = 875;
    static constexpr int designHeight = 602;

    explicit Tfpy(QWidget* parent = nullptr);

    // Handlers.
    void FormCreate();
    void Edit22Change(QObject* Sender);
};
