#pragma once

#include <string>
#include <string_view>

// Who Quillmere is: its version and where its maker can be reached.
namespace quillmere::AppInfo {

// The root of the maker's web site; the update manifest, relative download locations and the
// disclaimer page lie under it.
inline constexpr std::string_view siteBase = "https://quillmere.app/";
// Where bug reports are mailed.
inline constexpr std::string_view supportAddress = "support@quillmere.app";

// The installed version, as releases are numbered ("1.4.2").
inline constexpr std::string_view version = QUILLMERE_VERSION;
inline constexpr std::string_view buildNumber = QUILLMERE_BUILD_NUMBER;
// Empty unless the build names one ("beta").
inline constexpr std::string_view releaseChannel = QUILLMERE_RELEASE_CHANNEL;

// "1.4.2 (57)", then a space and the channel when there is one; "?" stands for a missing part.
std::string appVersion(std::string_view version = AppInfo::version, std::string_view build = buildNumber,
                       std::string_view channel = releaseChannel);

// A location under the site: siteURL("disclaimer.html") → "https://quillmere.app/disclaimer.html".
std::string siteURL(std::string_view path, std::string_view base = siteBase);

} // namespace quillmere::AppInfo
