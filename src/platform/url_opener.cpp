#include "platform/url_opener.h"

#include "platform/replaceable.h"

#include <QDesktopServices>
#include <QUrl>

namespace platform {

namespace {
Replaceable<UrlOpener, DesktopUrlOpener>& service() {
    static Replaceable<UrlOpener, DesktopUrlOpener> s;
    return s;
}
} // namespace

void DesktopUrlOpener::open(const QString& address) {
    // The browser gets the address as built, save what any browser would do to it as well: QUrl
    // writes non-ASCII as UTF-8 escapes and the host in lower case.
    QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
}

UrlOpener& urlOpener() { return service().get(); }

UrlOpener* setUrlOpener(UrlOpener* o) { return service().replace(o); }

} // namespace platform
