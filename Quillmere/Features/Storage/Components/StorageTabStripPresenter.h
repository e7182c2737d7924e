#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/Storage/StorageTypes.h"

// The storage page's six tab buttons, without widgets.
namespace quillmere::StorageTabStripPresenter {

struct Tab {
    StorageTab tab = StorageTab::overview;
    std::string title; // the tab's raw value
    std::string symbol;
    std::optional<std::string> badge; // shown exactly as the page passes it
    bool selected = false;
    bool operator==(const Tab&) const = default;
};

std::string_view symbol(StorageTab tab);
// Every tab in declaration order.
std::vector<Tab> present(StorageTab selected, const std::map<StorageTab, std::string>& badges);

} // namespace quillmere::StorageTabStripPresenter
