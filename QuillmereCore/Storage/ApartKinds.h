#pragma once

#include "Platform/Linux/WorkApart.h"

namespace quillmere::ApartKinds {

// Every kind of work the program hands its helper (quillmere-apart), by name.
const WorkApart::Kinds& all();

} // namespace quillmere::ApartKinds
