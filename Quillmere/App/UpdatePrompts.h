#pragma once

#include <string_view>

#include "DesignSystem/Confirmer.h"
#include "App/UpdateChecker.h"

class QWidget;

// The manual "Check for Updates…": a check, then an alert with what it found.
namespace quillmere::UpdatePrompts {

// The alert for a check's result; a newer release offers "Download" and "Later".
AlertText alertFor(const UpdateChecker::Result& result, std::string_view currentVersion, std::string_view siteHost);

// Starts a check; when it ends, shows its alert, and opens the release's download in the
// browser when the user chooses "Download" and the manifest names an acceptable location.
void checkNow(UpdateChecker& checker, QWidget* parent = nullptr);

} // namespace quillmere::UpdatePrompts
