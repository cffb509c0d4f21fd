/*
 * Keeps the replaceable functions through which panels reach the tree and open archives, and frees
 * a panel's archive chain; without an opener the open calls return null.
 */
#include "panels/panel_hooks.h"

#include "panels/listing_source.h"
#include "panels/panel_state.h"

TreeHooks treeHooks;

void releaseArchiveChain(PanelState& p) {
    while (p.archive) {
        ListingSource* a = p.archive;
        // Fetched before the delete, because the link is read from the object being freed.
        p.archive = a->outerSource();
        delete a;
    }
}

namespace {
ListingOpener listingOpener = nullptr;
MemberOpener memberOpener = nullptr;
}  // namespace

void setListingOpener(ListingOpener opener) { listingOpener = opener; }

ListingSource* openListingSource(const char* file, ListingSource* outer) {
    return listingOpener ? listingOpener(file, outer) : nullptr;
}

void setMemberOpener(MemberOpener opener) { memberOpener = opener; }

ListingSource* openMemberSource(ListingSource& outer, const char* member) {
    return memberOpener ? memberOpener(outer, member) : nullptr;
}
