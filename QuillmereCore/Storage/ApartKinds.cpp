/*
 * Pairs each work name with the function that carries it out, taking both from the class or
 * namespace that owns the work.
 */
#include "Storage/ApartKinds.h"

#include "Platform/Linux/MountedVolumes.h"
#include "Platform/Linux/Trash.h"
#include "Storage/CleanupScanner.h"
#include "Storage/DistantScans.h"
#include "Storage/StorageCleaner.h"

namespace quillmere::ApartKinds {

const WorkApart::Kinds& all() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid between calls.
    static const WorkApart::Kinds kinds{
        {MountedVolumes::kMeasure, MountedVolumes::measure},
        {Trash::kLook, Trash::lookApart},
        {Trash::kEmpty, Trash::emptyApart},
        {StorageCleaner::kRemove, StorageCleaner::removeApart},
        {CleanupScanner::kListTrash, CleanupScanner::listTrashApart},
        {DistantScans::kListing, DistantScans::listingApart},
        {DistantScans::kScan, DistantScans::scanApart},
        {DistantScans::kCategory, DistantScans::categoryApart},
    };
    return kinds;
}

} // namespace quillmere::ApartKinds
