// One libFuzzer program per target; TENEBRIX_FUZZ_TARGET names the target's function.
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    TXFuzzInitialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    return TENEBRIX_FUZZ_TARGET(data, size);
}
