/*
 * Builds the http addresses of the two dictionaries' scan pages and of the home page on a given
 * host. The two scan-page functions share one builder and pass different values for f and for the
 * caption prefix.
 */
#include "lookup/links.h"

namespace lookup {

namespace {

QString scanPageAddress(const QString& host, const QString& dictionary, const QString& caption,
                        const QString& prefix) {
    QString page = caption;
    page.remove(prefix, Qt::CaseSensitive);
    return QStringLiteral("http://") + host + QStringLiteral("/kangxi/pic.php?f=") + dictionary + QStringLiteral("&p=") + page;
}

} // namespace

QString kangxiPageAddress(const QString& host, const QString& labelCaption) {
    return scanPageAddress(host, QStringLiteral("kx"), labelCaption, kangxiLabelPrefix);
}

QString daZidianPageAddress(const QString& host, const QString& labelCaption) {
    return scanPageAddress(host, QStringLiteral("dzd"), labelCaption, daZidianLabelPrefix);
}

QString homeAddress(const QString& host) { return QStringLiteral("http://") + host + u'/'; }

} // namespace lookup
