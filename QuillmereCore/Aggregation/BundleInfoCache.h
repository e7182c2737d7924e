#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace quillmere {

// Display names of application keys, read from disk once per key for the cache's life.
class BundleInfoCache {
public:
    struct Info {
        std::string name;
        std::optional<std::string> bundleID; // the desktop-file id

        bool operator==(const Info&) const = default;
    };

    // messagesLocale picks Name[ll_CC] / Name[ll] ("de_DE.UTF-8"); "C" takes the plain Name.
    explicit BundleInfoCache(std::string messagesLocale = processMessagesLocale());
    BundleInfoCache(const BundleInfoCache&) = delete;
    BundleInfoCache& operator=(const BundleInfoCache&) = delete;

    // Never fails: an unreadable entry is named after its desktop id.
    Info info(const std::string& key);

    // The program's LC_MESSAGES locale as setlocale left it (the application sets it from the
    // environment at start; "C" until then).
    static std::string processMessagesLocale();

private:
    Info read(const std::string& key) const;

    const std::string locale_;
    std::mutex lock_; // guards cache_, held across the whole look-up, disk read included
    std::unordered_map<std::string, Info> cache_;
};

} // namespace quillmere
