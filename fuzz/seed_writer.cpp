// Seed inputs for the fuzz targets of the program's own files, written by the
// program itself: an ini file with every kind of setting and list (saveConfig)
// and a history file with commands and field entries (rewriteHistoryFile).
// Usage: vn_fuzz_seeds OUT; writes OUT/<target>/written.*.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fileops/descriptions.h"
#include "foundation/config.h"
#include "foundation/os_services.h"
#include "foundation/user_prompt.h"
#include "platform/drives.h"
#include "shell/ini_file.h"
#include "tree/dir_tree.h"
#include "tree/histories.h"
#include "tree/history_file.h"

namespace fs = std::filesystem;

static std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

static uint8_t dropMessage(const char*, const char*, int) { return 27; }

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT\n", argv[0]);
        return 2;
    }
    const fs::path out = fs::absolute(argv[1]);
    for (const char* t : {"fuzz_ini", "fuzz_ini_lists", "fuzz_history", "fuzz_tree_data", "fuzz_descriptions"})
        fs::create_directories(out / t);
    const fs::path work = out / "work";
    fs::create_directories(work);
    std::string ini;
    sys::toSystem((work / "vn.ini").string(), ini);
    setUserPrompt(dropMessage);
    setIniFileOverride(ini.c_str());
    config().iniPath = ini.c_str();

    resetConfig();
    TCONFIG& c = config();
    c.Hidden = 1;
    c.LeftFilter = "*.c | *.h";
    c.RightSort = 9;
    c.TimeMode = 24;
    c.CmdChar = '@';
    c.ExactColours = EXACT_COLOURS_ON;
    c.TranslateCP = "850,866,1208";
    storedDirectory(3) = "C:\\work";
    // The lists come from the file when saving: a hand-edited file first.
    std::ofstream(work / "vn.ini", std::ios::binary)
        << "[Associations]\r\n*.zip: unzip -l !\r\n%size>1m & *.log: tail !\r\n"
        << "[Viewer Associations]\r\n*.{htm,html}: lynx !\r\n[Editor Associations]\r\n[a-c]*.txt: e !\r\n"
        << "[Colours]\r\n*.bak | *.tmp: bright red on blue\r\n!(%attrib=H): yellow\r\n";
    if (saveConfig() != 0) return 1;
    const std::string text = readAll(work / "vn.ini");
    std::ofstream(out / "fuzz_ini" / "written.ini", std::ios::binary) << text;
    std::ofstream(out / "fuzz_ini_lists" / "written.ini", std::ios::binary)
        << text << '\0' << "archive.zip" << '\0' << "Notes.TXT" << '\0' << "old.bak";

    resetHistories();
    appendHistoryLine("cd ..");  // creates the file, which is then written anew
    addCommandHistory("cd ..", true);
    addCommandHistory("make test", true);
    addCommandHistory("zip -r out.zip src", true);
    addFieldHistory("*.txt", 0, true);
    addFieldHistory("C:\\work", 3, true);
    addFieldHistory("866", 10, true);
    if (rewriteHistoryFile() != 0) return 1;
    fs::copy_file(work / "vn.hst", out / "fuzz_history" / "written.hst", fs::copy_options::overwrite_existing);

    // A tree data file: the serial, then the records of a small tree.
    DirNode* root = makeDirNode(nullptr, "C:");
    DirNode* src = makeDirNode(root, "src");
    root->child = src;
    src->next = makeDirNode(root, "docs and notes");
    src->child = makeDirNode(src, "lib");
    src->child->child = makeDirNode(src->child, "caf\xe9");
    std::string tree("\x78\x56\x34\x12", 4);
    appendTreeRecords(root, tree);
    freeSubtree(root);
    std::ofstream(out / "fuzz_tree_data" / "written.dat", std::ios::binary) << tree;

    // A description file as copies and moves leave it, and the names the
    // target then sets, looks up and removes.
    const std::string described = ini.substr(0, ini.rfind('\\') + 1);
    appendDescription((described + "a.txt").c_str(), "first file");
    appendDescription((described + "my file.txt").c_str(), "a name with a blank");
    appendDescription((described + "-x.c").c_str(), "begins with a minus");
    appendDescription((described + "50%.txt").c_str(), "holds a percent sign");
    std::ofstream(out / "fuzz_descriptions" / "written.ion", std::ios::binary)
        << readAll(work / descriptionFileName) << '\0' << "my file.txt" << '\0' << "-x.c" << '\0' << "new text";
    fs::remove_all(work);
    return 0;
}
