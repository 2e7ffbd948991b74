#include "platform/url_opener.h"

#include <QDesktopServices>
#include <QUrl>

namespace platform {

namespace {
UrlOpener* replacement = nullptr;
}

void DesktopUrlOpener::open(const QString& address) {
    // The browser gets the address as built, save what any browser would do to it as well: QUrl
    // writes non-ASCII as UTF-8 escapes and the host in lower case.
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
