// The history file: any bytes are loaded into the command and field histories,
// written back and loaded again.
#include <cstddef>
#include <cstdint>
#include <fstream>

#include "dialogs/field_histories.h"
#include "foundation/os_services.h"
#include "fuzz_temp_file.h"
#include "tree/histories.h"
#include "tree/history_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The history file follows the ini file named on the command line.
    static FuzzTempFile history("vn-fuzz-history-", ".hst");
    static bool named = (setIniFileOverride((history.systemPath.substr(0, history.systemPath.size() - 4) + ".ini").c_str()), true);
    (void)named;
    std::ofstream(history.host, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    resetHistories();
    resetFieldHistories();
    loadHistory();
    rewriteHistoryFile();
    resetHistories();
    resetFieldHistories();
    loadHistory();
    return 0;
}
