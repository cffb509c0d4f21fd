#include "viewer/viewer_state.h"

#include "foundation/os_services.h"
#include "platform/codepage.h"

namespace {

ViewerShared shared;

struct MapCache {
    unsigned from = ~0u, to = ~0u;
    uint8_t map[256];
};
MapCache cache;

}  // namespace

ViewerShared& viewerShared() { return shared; }

void resetViewerShared() { shared = ViewerShared(); }

unsigned systemCodePage() { return sys::processCodePage(); }

const uint8_t* codePageMap(unsigned codePage) {
    unsigned to = systemCodePage();
    if (codePage == 0) codePage = to;
    if (cache.from == codePage && cache.to == to) return cache.map;
    for (int i = 0; i < 256; ++i) cache.map[i] = static_cast<uint8_t>(i);
    cache.from = codePage;
    cache.to = to;
    if (codePage == to) return cache.map;
    // One call for the whole upper range (bytes a code page leaves undefined
    // come back as '?'); when it fails, told to the user once, the bytes stay
    // as they are.
    Estring all(224u);
    for (int i = 32; i < 256; ++i) all += static_cast<char>(i);
    if (translateCodePage(all, codePage, to) == 0 && all.length() == 224)
        for (int i = 32; i < 256; ++i) cache.map[i] = static_cast<uint8_t>(all[i - 32]);
    return cache.map;
}
