// The association and colour lists of the ini file on arbitrary bytes: the
// text up to the first NUL is read as an ini file; each NUL-separated name
// after it is looked up in the four lists (their keys are filter expressions),
// and every colour phrase is applied to a panel colour.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/config.h"
#include "foundation/user_prompt.h"
#include "panels/dir_entry.h"
#include "shell/ini_file.h"

static uint8_t dropMessage(const char*, const char*, int) { return 27; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUserPrompt(dropMessage);
    const std::string all(reinterpret_cast<const char*>(data), size);
    const size_t split = all.find('\0');
    const std::string text = all.substr(0, split);
    readIniText(text.data(), text.size(), true);

    AssociationSet* lists[] = {&associations(), &viewerAssociations(), &editorAssociations(), &colourAssociations()};
    for (EstringPair* p = colourAssociations().first(); p; p = colourAssociations().next())
        parseColour(p->value, 0x1B);
    size_t at = split == std::string::npos ? all.size() : split + 1;
    for (int names = 0; names < 8 && at < all.size(); ++names) {
        const size_t end = std::min(all.find('\0', at), all.size());
        const std::string name = all.substr(at, std::min<size_t>(end - at, 255));
        at = end + 1;
        DirEntryBuffer buffer{};
        std::memcpy(buffer.entry.name, name.c_str(), name.size() + 1);
        buffer.entry.size = name.size() * 1000;
        buffer.entry.attributes = static_cast<uint16_t>(name.empty() ? 0 : name[0] & 0x37);
        for (AssociationSet* list : lists) {
            Estring value;
            list->lookupName(name.c_str(), value);
            if (list->lookupEntry(buffer.entry, value) && list == &colourAssociations()) parseColour(value, 0x1B);
        }
    }
    for (AssociationSet* list : lists) list->clear();
    return 0;
}
