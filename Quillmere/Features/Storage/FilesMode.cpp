/*
 * Turns a files mode into its label and back; the way back compares with toString() for each
 * listed mode, so both directions share one set of labels.
 */
#include "Features/Storage/FilesMode.h"

namespace quillmere {

std::string_view toString(FilesMode mode) {
    switch (mode) {
    case FilesMode::largest: return "Largest";
    case FilesMode::old: return "Not Opened in a Year";
    case FilesMode::duplicates: return "Duplicates";
    case FilesMode::apps: return "Applications";
    }
    return "Largest";
}

std::optional<FilesMode> filesModeFromString(std::string_view label) {
    for (FilesMode mode : allFilesModes)
        if (toString(mode) == label) return mode;
    return std::nullopt;
}

} // namespace quillmere
