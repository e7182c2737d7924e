#include "Platform/Linux/ErrorText.h"

#include <cstring>

namespace quillmere {

std::string errorText(int error) {
    char buffer[256];
    // The GNU form: the text may be a constant rather than the buffer.
    return ::strerror_r(error, buffer, sizeof buffer);
}

} // namespace quillmere
