// The ini reader on arbitrary bytes: first a fresh load (general options, bad
// directives shown through the message box stand-in), then a reload.
#include <cstddef>
#include <cstdint>

#include "dialogs/message_box.h"
#include "shell/config.h"
#include "shell/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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
