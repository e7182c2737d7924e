#pragma once

#include <string>

namespace quillmere {

// Where a page announces that it is shown, so the engine samples what it needs. Registrations are
// counted per key; every register is balanced by one unregister. AppModel is the real one.
class PageRegistry {
public:
    virtual ~PageRegistry() = default;
    virtual void registerPage(const std::string& key) = 0;
    virtual void unregisterPage(const std::string& key) = 0;
};

} // namespace quillmere
