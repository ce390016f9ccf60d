/*
 * Throws the given value as a RaisedError, unchecked and unchanged.
 */
#include "base/error.h"

namespace quorvelt {

void raise_error(std::uint16_t value) { throw RaisedError(value); }

}  // namespace quorvelt
