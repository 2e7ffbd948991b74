#pragma once
// One fuzz input: the bytes as a Jet file, connected and read by every statement of the program
// and by "select *" on the tables its catalog lists. Failures must be errors; anything else is a finding.
#include <cstddef>
#include <cstdint>

namespace fuzz {

void runJetInput(const uint8_t* data, size_t size);

} // namespace fuzz
