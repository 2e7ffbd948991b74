#pragma once
#include "lookup/error.h"

namespace data {

// Every failure of a connection or query.
class DbError : public lookup::Error {
public:
    using lookup::Error::Error;
};

} // namespace data
