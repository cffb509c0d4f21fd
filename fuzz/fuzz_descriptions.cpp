// The description file (descript.ion) on arbitrary bytes. The text up to the
// first NUL is the file; the NUL-separated parts after it are file names and,
// last, a description. Each name is looked up; a description set for it is
// the one found afterwards, and once removed it is found no more.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <random>
#include <vector>

#include "fileops/descriptions.h"
#include "foundation/os_services.h"
#include "platform/drives.h"

namespace {

struct Folder {
    Folder() {
        host = std::filesystem::temp_directory_path() / ("vn-fuzz-descriptions-" + std::to_string(std::random_device()()));
        std::filesystem::create_directories(host);
        sys::toSystem(host.string(), system);
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(host, ec);
    }
    std::filesystem::path host;
    std::string system;
};

Estring found(const std::string& path, const char* name, bool& any) {
    StdFile file;
    Estring text;
    any = openDescriptions(path.c_str(), nullptr, file, false, false) == 0 && findDescription(file, name, text);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool tables = (buildCaseTables(), true);
    (void)tables;
    static Folder folder;
    const std::string all(reinterpret_cast<const char*>(data), size);
    size_t at = all.find('\0');
    std::ofstream(folder.host / descriptionFileName, std::ios::binary | std::ios::trunc) << all.substr(0, at);
    std::vector<std::string> parts;
    while (at != std::string::npos && at < all.size() && parts.size() < 5) {
        const size_t end = all.find('\0', at + 1);
        parts.push_back(all.substr(at + 1, (end == std::string::npos ? all.size() : end) - at - 1));
        at = end;
    }
    const std::string text = parts.size() > 1 ? parts.back() : "described";
    if (parts.size() > 1) parts.pop_back();
    for (const std::string& name : parts) {
        // A name of the directory: no separator, no wildcard, printable.
        if (name.empty() || name.size() > 255 || name.find_first_of("\\/*?") != std::string::npos) continue;
        bool plain = true;
        for (unsigned char c : name) plain = plain && c >= 0x20;
        if (!plain) continue;
        const std::string path = folder.system + "\\" + name;
        bool any = false;
        found(path, name.c_str(), any);
        appendDescription(path.c_str(), text.c_str());
        const Estring now = found(path, name.c_str(), any);
        std::string want;
        for (char c : text) want += c == '\r' || c == '\n' ? ' ' : c;
        // Leading blanks go with the separator; a name holding a double
        // quote cannot be written and gets no line.
        const size_t lead = want.find_first_not_of(" \t");
        want = lead == std::string::npos ? "" : want.substr(lead);
        if (name.find('"') == std::string::npos && (!any || std::string(now.c_str()) != want)) std::abort();
        removeDescription(path.c_str(), nullptr);
        found(path, name.c_str(), any);
        if (any) std::abort();
    }
    return 0;
}
