#pragma once

#include "DesignSystem/ConfirmDialog.h"

namespace quillmere {

// What About Quillmere says: this build's version, the copyright and licence of LICENSE, the site
// and the support address.
ConfirmDialog::About aboutText();

} // namespace quillmere
