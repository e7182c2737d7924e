#pragma once

#include <string>

namespace quillmere {

// The system's text for an errno value ("No space left on device").
std::string errorText(int error);

} // namespace quillmere
