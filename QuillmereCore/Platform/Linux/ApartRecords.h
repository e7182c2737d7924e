#pragma once

#include <nlohmann/json.hpp>

#include "Platform/Linux/Env.h"
#include "Platform/Linux/ItemIdentity.h"

// The records the program and its helper (WorkApart) hand each other, in the JSON both write as
// CBOR, so that text reaches the other side byte for byte. A record read back that is not whole
// throws nlohmann::json::exception: a helper that wrote one gave no answer.
namespace quillmere::ApartRecords {

nlohmann::json toJson(const Env& env);
Env envFrom(const nlohmann::json& j);

// Its mount by name, as another process of the program's knows it (VolumeTraits::nameOf); a mount
// this process let go of, or never knew, is none.
nlohmann::json toJson(const ItemIdentity& identity);
ItemIdentity identityFrom(const nlohmann::json& j);

} // namespace quillmere::ApartRecords
