#pragma once
#include "core/error.h"

namespace data {

// Every failure of a connection or query.
class DbError : public core::Error {
public:
    using core::Error::Error;
};

} // namespace data
