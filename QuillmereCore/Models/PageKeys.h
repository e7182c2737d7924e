#pragma once

// The keys a shown view registers with the engine, so it samples what that view needs. The
// application's pages use the same keys, which are also their "--page" names and the
// destinations of health rows and insights.
namespace quillmere::PageKey {

inline constexpr char overview[] = "overview";
inline constexpr char health[] = "health";
inline constexpr char cpu[] = "cpu";
inline constexpr char memory[] = "memory";
inline constexpr char gpu[] = "gpu";
inline constexpr char disk[] = "disk";
inline constexpr char network[] = "network";
inline constexpr char battery[] = "battery";
inline constexpr char thermal[] = "thermal";
inline constexpr char applications[] = "applications";
inline constexpr char processes[] = "processes";
inline constexpr char projects[] = "projects";
inline constexpr char ports[] = "ports";
inline constexpr char ai[] = "ai";
inline constexpr char history[] = "history";
inline constexpr char alerts[] = "alerts";
inline constexpr char sessions[] = "sessions";
inline constexpr char storage[] = "storage";
inline constexpr char organizer[] = "organizer";
inline constexpr char audio[] = "audio";
inline constexpr char devices[] = "devices";
inline constexpr char settings[] = "settings";
// Not a page: a view of the container list outside the projects page.
inline constexpr char docker[] = "docker";

} // namespace quillmere::PageKey
