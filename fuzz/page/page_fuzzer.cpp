// libFuzzer harness for the page file (page_input.h).
#include "data/page_codec.h"
#include "page_input.h"

#include <algorithm>
#include <cstring>
#include <random>

extern "C" size_t LLVMFuzzerMutate(std::uint8_t* data, size_t size, size_t maxSize);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    pagefuzz::run(data, size);
    return 0;
}

// Three mutations in four stay inside one page of a larger image, so that the other pages still
// make a database and the damage reaches further than the first check that fails.
extern "C" size_t LLVMFuzzerCustomMutator(std::uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
    constexpr size_t pageSize = data::page::pageSize;
    std::minstd_rand random(seed);
    if (size < 2 * pageSize || random() % 4 == 0) return LLVMFuzzerMutate(data, size, maxSize);
    std::uint8_t* page = data + (random() % (size / pageSize)) * pageSize;
    std::uint8_t copy[pageSize];
    std::memcpy(copy, page, pageSize);
    const size_t n = LLVMFuzzerMutate(copy, pageSize, pageSize);
    std::memcpy(page, copy, std::min(n, pageSize));
    return size;
}
