#pragma once
#include <utility>

namespace platform {

// A service of the platform with a built-in implementation that tests can replace, so that they
// record what the program would do instead of waiting for a person or a browser.
template <class Interface, class BuiltIn>
class Replaceable {
public:
    Interface& get() { return replacement_ ? *replacement_ : builtIn_; }
    // nullptr: back to the built-in one. Returns the previous replacement.
    Interface* replace(Interface* r) { return std::exchange(replacement_, r); }

private:
    BuiltIn builtIn_;
    Interface* replacement_ = nullptr;
};

} // namespace platform
