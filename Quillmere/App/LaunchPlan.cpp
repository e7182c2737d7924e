/*
 * Reads the command line into flags, then combines them with the tray's presence to decide what
 * the launch shows.
 */
#include "App/LaunchPlan.h"

#include <algorithm>

namespace quillmere {

LaunchArguments LaunchArguments::parse(const std::vector<std::string>& arguments) {
    LaunchArguments out;
    out.login = std::find(arguments.begin(), arguments.end(), "--login") != arguments.end();
    out.background = std::find(arguments.begin(), arguments.end(), "--background") != arguments.end();
    const auto page = std::find(arguments.begin(), arguments.end(), "--page");
    // The next word is taken whatever it is: in "--page --login" the key is "--login", while login
    // is set as well.
    if (page != arguments.end() && std::next(page) != arguments.end()) out.page = pageFromString(*std::next(page));
    return out;
}

LaunchPlan planLaunch(const LaunchArguments& arguments, bool trayAvailable) {
    LaunchPlan plan;
    if (!arguments.login) {
        plan.welcome = true;
        plan.openWindow = !arguments.background;
    }
    // From here on the window is only ever turned on, so "--login" with a valid page opens it,
    // still without the welcome.
    if (arguments.page) {
        plan.page = arguments.page;
        plan.openWindow = true;
    }
    if (!trayAvailable) plan.openWindow = true;
    return plan;
}

} // namespace quillmere
