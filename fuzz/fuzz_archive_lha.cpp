/*
 * Passes each input unchanged to the shared in-memory archive routine as LHA.
 */
#include "archive_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return archive_fuzz::fromMemory(data, size, ARCHIVE_LHA);
}
