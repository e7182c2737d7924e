#include "App/AboutText.h"

#include "App/AppInfo.h"
#include "DesignSystem/Text.h"

namespace quillmere {

ConfirmDialog::About aboutText() {
    return {.version = qs("Version " + AppInfo::appVersion()),
            .copyright = QStringLiteral("\u00A9 2026 The Quillmere developers"),
            .licence = QStringLiteral("Released under the MIT License."),
            .website = qs(AppInfo::siteBase),
            .supportAddress = qs(AppInfo::supportAddress)};
}

} // namespace quillmere
