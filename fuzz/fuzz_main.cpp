// One libFuzzer entry point per target; ZELMOT_FUZZ_TARGET names the body.
#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zelmot::fuzz::ZELMOT_FUZZ_TARGET(std::span<const uint8_t>(data, size));
    return 0;
}
