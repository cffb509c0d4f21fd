// The ini reader on arbitrary bytes: first a fresh load (general options and
// bad directives, whose messages are dropped), then a reload.
#include <cstddef>
#include <cstdint>

#include "foundation/config.h"
#include "shell/ini_file.h"
#include "foundation/user_prompt.h"

static uint8_t dropMessage(const char*, const char*, int) { return 27; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUserPrompt(dropMessage);
    const char* text = reinterpret_cast<const char*>(data);
    resetConfig();
    readIniText(text, size, false);
    readIniText(text, size, true);
    associations().clear();
    viewerAssociations().clear();
    editorAssociations().clear();
    colourAssociations().clear();
    return 0;
}
