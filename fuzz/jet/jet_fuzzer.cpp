// libFuzzer entry: each input is a Jet file.
#include "jet/jet_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::runJetInput(data, size);
    return 0;
}
