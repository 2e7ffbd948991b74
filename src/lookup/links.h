#pragma once
// Web addresses of the scan pages and the home page, all on one host of ours.
#include "lookup/page_labels.h"

#include <QString>

namespace lookup {

// The page is the label's caption with every occurrence of the label prefix removed; nothing is
// trimmed or checked, so a label still showing its initial caption gives that caption as the page.
QString kangxiPageAddress(const QString& host, const QString& labelCaption);
QString daZidianPageAddress(const QString& host, const QString& labelCaption);
QString homeAddress(const QString& host);

} // namespace lookup
