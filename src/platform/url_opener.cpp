#include "platform/url_opener.h"

#include <QDesktopServices>
#include <QUrl>

namespace platform {

namespace {
UrlOpener* replacement = nullptr;
}

void DesktopUrlOpener::open(const QString& address) {
    // The browser gets the address as built; QUrl only encodes what a URL can't carry raw.
    QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
}

UrlOpener& urlOpener() {
    static DesktopUrlOpener desktop;
    return replacement ? *replacement : desktop;
}

UrlOpener* setUrlOpener(UrlOpener* o) {
    UrlOpener* previous = replacement;
    replacement = o;
    return previous;
}

} // namespace platform
