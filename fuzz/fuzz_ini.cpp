// The ini reader on arbitrary bytes: first a fresh load (general options and
// bad directives, whose messages are dropped), then a reload.
#include <cstddef>
#include <cstdint>

#include "shell/config.h"
#include "shell/ini_file.h"

static void dropMessage(const char*, const char*) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    iniMessageSink = dropMessage;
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
