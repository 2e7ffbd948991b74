#pragma once
// What the entry view shows for one character: the frame caption, the entry text and the page labels.
#include "lookup/page_labels.h"

#include <QString>
#include <functional>
#include <optional>

namespace lookup {

struct EntryHead {
    QString caption; // entry frame caption
    QString body;    // entry text before its page lines
};

// The entry frame caption alone: the entry view shows it before it reads the rest of the row.
QString entryCaption(const QString& zi);

// Entry step: from the entry row's texts. Cannot fail.
EntryHead composeEntry(const QString& zi, const QString& yin, const QString& uc, const QString& lu,
                       const QString& shu);

// Where the page step hands each result, in this order: the Kangxi label caption (none: leave the
// label as it is), the Da Zidian label caption, the entry text. Apply each as it arrives: a page that
// is not a number throws after the earlier results were handed over, and the entry text never comes.
struct PageSink {
    std::function<void(const std::optional<QString>&)> kangxiLabel;
    std::function<void(const std::optional<QString>&)> daZidianLabel;
    std::function<void(const QString&)> entryText;
};

// Page step: from the entry body, the character and the page row's a, b, d.
// Throws core::Error "'<text>' is not a valid floating point value" for the first page text
// (a, then b + "." + d) that is not a number.
void composePages(const QString& body, const QString& zi, const QString& a, const QString& b,
                  const QString& d, const PageSink& sink);

// A page text read as a number (full stop as the decimal separator, whatever the locale);
// none when it is not one.
std::optional<double> readPageNumber(const QString& text);

// The whole page of a page number, in decimal digits (truncated toward zero; pages beyond the
// 32-bit range are written in full).
QString wholePage(double page);

} // namespace lookup
