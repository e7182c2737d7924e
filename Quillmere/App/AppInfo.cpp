/*
 * Joins version parts and site addresses as plain text, with no escaping of what is passed in.
 */
#include "App/AppInfo.h"

namespace quillmere::AppInfo {

std::string appVersion(std::string_view version, std::string_view build, std::string_view channel) {
    std::string text = version.empty() ? "?" : std::string(version);
    text += " (";
    text += build.empty() ? "?" : build;
    text += ")";
    if (!channel.empty()) {
        text += ' ';
        text += channel;
    }
    return text;
}

std::string siteURL(std::string_view path, std::string_view base) {
    std::string url(base);
    // The empty test comes first because back() on an empty string is undefined.
    if (url.empty() || url.back() != '/') url += '/';
    url += path;
    return url;
}

} // namespace quillmere::AppInfo
