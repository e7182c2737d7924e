#pragma once

#include <dlfcn.h>

namespace quillmere {

// Looks `name` up in a library opened with dlopen; false when it is missing.
template <typename Function>
bool loadedSymbol(void* library, const char* name, Function& into) {
    into = reinterpret_cast<Function>(::dlsym(library, name));
    return into != nullptr;
}

} // namespace quillmere
