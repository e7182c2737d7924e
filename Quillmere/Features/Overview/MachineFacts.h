#pragma once

#include <string_view>

#include "Features/Overview/OverviewPresenter.h"
#include "Platform/Linux/FsRoot.h"

// What the overview's footer shows of the machine beyond the snapshot: the distribution's name and
// logo (os-release) and whether the firmware calls the chassis portable.
namespace quillmere::MachineFacts {

// DMI chassis types of portable machines: laptop, notebook, sub-notebook, convertible, tablet…
bool isPortable(std::string_view chassisType);
// The distribution's pretty name, else "Linux".
OverviewPresenter::Machine read(const FsRoot& root = {});

} // namespace quillmere::MachineFacts
