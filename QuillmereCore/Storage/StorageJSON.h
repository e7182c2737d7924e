#pragma once

#include <nlohmann/json.hpp>

#include "Storage/StorageModels.h"

// JSON form of the storage records for tools and checks: member names are the field names,
// absent values are null, dates are ISO 8601 text, kinds their raw values.
namespace quillmere {

void to_json(nlohmann::json& j, StorageKind v);
void to_json(nlohmann::json& j, const KindTotal& v);
void to_json(nlohmann::json& j, const FileEntry& v);
void to_json(nlohmann::json& j, const FolderEntry& v);
void to_json(nlohmann::json& j, const DuplicateGroup& v);
void to_json(nlohmann::json& j, const ScanProgress& v);
void to_json(nlohmann::json& j, const DiskCapacity& v);
void to_json(nlohmann::json& j, const ScanResult& v);

} // namespace quillmere
