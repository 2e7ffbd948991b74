/*
 * Selects the stored style, sets the title, then creates Form2, fpy and fbs, in that order.
 */
#include "startup.h"

#include "bs.h"
#include "kangxi.h"
#include "platform/application.h"
#include "platform/style.h"
#include "py.h"

void startUp(platform::Application& app) {
    platform::StyleManager::trySetStyle(QStringLiteral("Cyan Dusk"), true);
    app.setTitle(QStringLiteral("Telvarin"));
    app.createForm(Form2);
    app.createForm(fpy);
    app.createForm(fbs);
}
