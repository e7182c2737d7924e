#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "Storage/CleanupCatalog.h"
#include "Storage/StorageModels.h"

// The storage records a helper (WorkApart) hands back to the program whole, identities with the
// mount they name, in the JSON both write as CBOR (ApartRecords), so names reach the other side
// byte for byte. A record read back that is not whole throws nlohmann::json::exception.
namespace quillmere::StorageWire {

nlohmann::json toJson(const FolderEntry& entry);
FolderEntry folderEntryFrom(const nlohmann::json& j);
nlohmann::json toJson(const FileEntry& entry);
FileEntry fileEntryFrom(const nlohmann::json& j);
nlohmann::json toJson(const ScanResult& result);
ScanResult scanResultFrom(const nlohmann::json& j);
nlohmann::json toJson(const CleanupScan& scan);
CleanupScan cleanupScanFrom(const nlohmann::json& j);

// The bytes of a record as CBOR, and back.
std::string cbor(const nlohmann::json& j);
nlohmann::json fromCbor(const std::string& bytes);

} // namespace quillmere::StorageWire
