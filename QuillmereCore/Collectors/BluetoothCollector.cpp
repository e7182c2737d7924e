/*
 * Builds one device list from two sources, either of which may come up empty. read runs busctl and
 * parse turns its JSON into the paired devices; hidBatteries indexes the kernel's peripheral
 * batteries by address, and merge joins the two and sets the final order. Levels from both sources
 * pass the same 0 to 100 check. The join relies on the normalized form of the map's keys, so a map
 * built elsewhere must use that form too.
 */
#include "Collectors/BluetoothCollector.h"

#include <algorithm>
#include <charconv>

#include <nlohmann/json.hpp>

#include "Platform/Command.h"
#include "Platform/Linux/PowerSupply.h"

namespace quillmere::BluetoothCollector {

using nlohmann::json;

namespace {

// Changes ASCII letters only, independent of the locale, so the bytes of a UTF-8 product name used
// as a key stay intact.
std::string upper(std::string text) {
    for (auto& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Brings kernel spellings to the form merge compares with: "a0-b1-c2" becomes "A0:B1:C2".
std::string normalizedAddress(std::string text) {
    text = upper(std::move(text));
    std::replace(text.begin(), text.end(), '-', ':');
    return text;
}

// A D-Bus property as busctl writes it: {"type": "s", "data": …}; absent when missing.
const json* property(const json& properties, const char* name) {
    auto it = properties.find(name);
    if (it == properties.end() || !it->is_object()) return nullptr;
    auto data = it->find("data");
    // Points into `properties`, so it is valid only as long as the parsed reply.
    return data == it->end() ? nullptr : &*data;
}

std::optional<std::string> textProperty(const json& properties, const char* name) {
    const json* value = property(properties, name);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

// A battery level is a percentage; anything else (255 for "unknown", a negative) is no level.
std::optional<int64_t> percentage(std::optional<int64_t> level) {
    if (!level || *level < 0 || *level > 100) return std::nullopt;
    return level;
}

// A missing or non-boolean flag reads as false, so parse drops a device that does not state it is
// paired.
bool flagProperty(const json& properties, const char* name) {
    const json* value = property(properties, name);
    return value && value->is_boolean() && value->get<bool>();
}

} // namespace

std::optional<int64_t> level(const json& value) {
    if (value.is_number_integer()) {
        // Decided while still unsigned, so a value beyond int64_t is never converted.
        if (value.is_number_unsigned() && value.get<uint64_t>() > 100) return std::nullopt;
        return percentage(value.get<int64_t>());
    }
    // Fractional numbers end here too: a JSON 55.0 gives no level.
    if (!value.is_string()) return std::nullopt;
    std::string text = value.get<std::string>();
    // "55 %" loses its sign here and its blank in the trimming below, leaving "55"; a lone "%"
    // leaves nothing and is absent.
    text.erase(std::remove(text.begin(), text.end(), '%'), text.end());
    size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return std::nullopt;
    size_t end = text.find_last_not_of(" \t");
    std::string_view digits(text.data() + begin, end - begin + 1);
    // from_chars accepts no leading plus, so one is removed by hand. A second sign is refused, as
    // "+-0" would otherwise read as 0.
    if (digits.starts_with('+')) {
        digits.remove_prefix(1);
        if (digits.starts_with('-') || digits.starts_with('+')) return std::nullopt;
    }
    int64_t out = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
    // The number must fill the whole text: "55.5" stops at the point and is refused, as is a
    // number too large for int64_t.
    if (ec != std::errc() || ptr != digits.data() + digits.size()) return std::nullopt;
    return percentage(out);
}

// Matches whole icon names only; an empty or unlisted one becomes "Device".
std::string kind(std::string_view icon) {
    static const std::pair<std::string_view, std::string_view> kinds[] = {
        {"audio-headset", "Headset"},   {"audio-headphones", "Headphones"}, {"audio-card", "Speaker"},
        {"input-keyboard", "Keyboard"}, {"input-mouse", "Mouse"},           {"input-tablet", "Tablet"},
        {"input-gaming", "Gamepad"},    {"phone", "Phone"},                 {"computer", "Computer"},
    };
    for (const auto& [name, label] : kinds)
        if (icon == name) return std::string(label);
    return "Device";
}

std::vector<BluetoothDevice> parse(std::string_view text) {
    const json reply = json::parse(text, nullptr, false);
    if (!reply.is_object()) return {};
    auto data = reply.find("data");
    // The reply's "data" is the list of return values; the first one maps each object path to its
    // interfaces.
    if (data == reply.end() || !data->is_array() || data->empty() || !data->front().is_object()) return {};

    std::vector<BluetoothDevice> connected, others;
    // A json object iterates in key order, which is object-path order.
    for (const auto& [path, interfaces] : data->front().items()) {
        if (!interfaces.is_object()) continue;
        auto device = interfaces.find("org.bluez.Device1");
        if (device == interfaces.end() || !device->is_object() || !flagProperty(*device, "Paired")) continue;

        BluetoothDevice d;
        d.address = textProperty(*device, "Address").value_or("");
        // Alias, then name, then address, then object path: empty texts are passed over so that
        // the device does not end up nameless.
        if (auto alias = textProperty(*device, "Alias"); alias && !alias->empty()) d.name = *alias;
        else if (auto name = textProperty(*device, "Name"); name && !name->empty()) d.name = *name;
        else d.name = d.address.empty() ? path : d.address;
        d.kind = kind(textProperty(*device, "Icon").value_or(""));
        d.connected = flagProperty(*device, "Connected");
        // BlueZ has one level per device: no separate earbuds or case.
        if (auto battery = interfaces.find("org.bluez.Battery1"); battery != interfaces.end() && battery->is_object())
            if (const json* percentage = property(*battery, "Percentage")) d.battery = level(*percentage);
        (d.connected ? connected : others).push_back(std::move(d));
    }
    // Two lists joined at the end put the connected devices first while keeping path order within
    // each group.
    connected.insert(connected.end(), std::make_move_iterator(others.begin()), std::make_move_iterator(others.end()));
    return connected;
}

std::map<std::string, HIDBattery> hidBatteries(const FsRoot& root) {
    std::map<std::string, HIDBattery> out;
    for (const auto& supply : PowerSupplies::list(root)) {
        // The kernel names these "hid-<address or device>-battery".
        if (!supply.name.starts_with("hid-") || !supply.name.ends_with("-battery") || supply.name.size() < 12) continue;
        auto percent = percentage(supply.integer("capacity"));
        if (!percent) continue;
        // An entry without a product name is skipped, because merge matches on that name and shows
        // it for devices it adds.
        auto product = supply.text("model_name");
        if (!product) continue;
        // Cuts 4 characters in front and 8 behind: "hid-a0:b1-battery", 17 long, leaves "a0:b1".
        // The length test above excludes "hid-battery", whose 11 characters satisfy both name
        // tests by sharing a dash and would make the subtraction wrap.
        std::string address = supply.name.substr(4, supply.name.size() - 12);
        // With no address in the name, the product serves as the key. Of two entries with the same
        // key, the later one stands.
        out[normalizedAddress(address.empty() ? *product : address)] = HIDBattery{*percent, *product};
    }
    return out;
}

std::vector<BluetoothDevice> merge(std::vector<BluetoothDevice> devices, const std::map<std::string, HIDBattery>& hid) {
    for (const auto& [address, entry] : hid) {
        // Named captures: clang 14 cannot capture structured bindings.
        auto matches = [&address = address, &entry = entry](const BluetoothDevice& d) {
            // The name comparison catches batteries whose key is not the device's address.
            return upper(d.address) == address || d.name == entry.product;
        };
        auto match = std::find_if(devices.begin(), devices.end(), matches);
        if (match != devices.end()) {
            // A battery the kernel lists is taken as proof of connection, overriding what BlueZ
            // said.
            match->connected = true;
            if (!match->battery) match->battery = entry.percent;
        } else {
            devices.push_back(BluetoothDevice{.name = entry.product,
                                              .address = address,
                                              .kind = "Accessory",
                                              .connected = true,
                                              .battery = entry.percent});
        }
    }
    std::stable_sort(devices.begin(), devices.end(), [](const BluetoothDevice& a, const BluetoothDevice& b) {
        if (a.connected != b.connected) return a.connected;
        // An unknown level sorts as 101, just after a full battery: 20, 80, 100, then unknown.
        const int64_t la = a.battery.value_or(101), lb = b.battery.value_or(101);
        if (la != lb) return la < lb;
        return a.name < b.name; // byte order of UTF-8 is code-point order
    });
    return devices;
}

std::vector<BluetoothDevice> read(const std::string& busctl, const FsRoot& root, std::stop_token stop) {
    std::vector<BluetoothDevice> devices;
    // Without BlueZ busctl fails and prints nothing on its standard output.
    if (auto text = Command::run(busctl,
                                 {"--system", "--json=short", "call", "org.bluez", "/",
                                  "org.freedesktop.DBus.ObjectManager", "GetManagedObjects"},
                                 kTimeout, stop))
        devices = parse(*text);
    // merge sorts even when there are no HID batteries, so the order is the same whichever source
    // delivered.
    return merge(std::move(devices), hidBatteries(root));
}

} // namespace quillmere::BluetoothCollector
