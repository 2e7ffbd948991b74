#pragma once
#include <stdexcept>

namespace kxdata {

// Every failure of the builder or the dump: the message names the file and what is wrong.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace kxdata
