#pragma once
#include <QString>

namespace platform {

// Hands a web address to the user's default browser and returns at once, ignoring the outcome.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual void open(const QString& address) = 0;
};

// QDesktopServices::openUrl.
class DesktopUrlOpener : public UrlOpener {
public:
    void open(const QString& address) override;
};

UrlOpener& urlOpener();
// Replaces the opener (nullptr: back to the desktop's); returns the previous replacement.
UrlOpener* setUrlOpener(UrlOpener* o);

} // namespace platform
