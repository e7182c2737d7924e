/*
 * Turns an Env or an ItemIdentity into JSON and back. Each toJson and its reader share key names
 * and array positions, so a change to one needs the same change in the other. An Env record must
 * hold every key, while an identity needs only its type and leaves out whatever is not known.
 */
#include "Platform/Linux/ApartRecords.h"

#include "Platform/Linux/VolumeTraits.h"

namespace quillmere::ApartRecords {

namespace {

using nlohmann::json;

json time(const FileTime& t) { return json::array({t.seconds, t.nanoseconds}); }
// A missing element or one of the wrong type throws here. A time of 1.5 seconds travels as [1,
// 500000000], in whole numbers, so nothing is rounded.
FileTime timeFrom(const json& t) { return {.seconds = t.at(0).get<int64_t>(), .nanoseconds = t.at(1).get<uint32_t>()}; }

} // namespace

json toJson(const Env& env) {
    // The user directories travel as a bare array, in the order envFrom reads them by index. All
    // eight are strings, so a swapped pair would land in the wrong fields without any error.
    const UserDirs& dirs = env.userDirs;
    return {{"home", env.home},
            {"dataHome", env.dataHome},
            {"configHome", env.configHome},
            {"stateHome", env.stateHome},
            {"cacheHome", env.cacheHome},
            {"runtimeDir", env.runtimeDir},
            {"dockerHost", env.dockerHost},
            {"dataDirs", env.dataDirs},
            {"configDirs", env.configDirs},
            {"currentDesktop", env.currentDesktop},
            {"searchPath", env.searchPath},
            {"userDirs", json::array({dirs.desktop, dirs.download, dirs.documents, dirs.music, dirs.pictures,
                                      dirs.videos, dirs.templates, dirs.publicShare})}};
}

Env envFrom(const json& j) {
    const json& dirs = j.at("userDirs");
    return Env{.home = j.at("home").get<std::string>(),
               .dataHome = j.at("dataHome").get<std::string>(),
               .configHome = j.at("configHome").get<std::string>(),
               .stateHome = j.at("stateHome").get<std::string>(),
               .cacheHome = j.at("cacheHome").get<std::string>(),
               .runtimeDir = j.at("runtimeDir").get<std::string>(),
               .dockerHost = j.at("dockerHost").get<std::string>(),
               .dataDirs = j.at("dataDirs").get<std::vector<std::string>>(),
               .configDirs = j.at("configDirs").get<std::vector<std::string>>(),
               .currentDesktop = j.at("currentDesktop").get<std::string>(),
               .searchPath = j.at("searchPath").get<std::vector<std::string>>(),
               .userDirs = {.desktop = dirs.at(0).get<std::string>(),
                            .download = dirs.at(1).get<std::string>(),
                            .documents = dirs.at(2).get<std::string>(),
                            .music = dirs.at(3).get<std::string>(),
                            .pictures = dirs.at(4).get<std::string>(),
                            .videos = dirs.at(5).get<std::string>(),
                            .templates = dirs.at(6).get<std::string>(),
                            .publicShare = dirs.at(7).get<std::string>()}};
}

json toJson(const ItemIdentity& identity) {
    // The type travels as its enumerator's number, so both processes must number the enumerators
    // alike.
    json j{{"type", static_cast<int>(identity.type())}};
    if (const auto mount = VolumeTraits::nameOf(identity.mount()))
        j["mount"] = json::array({mount->unique, mount->id, mount->device});
    // An unknown field gets no key at all. A null would pass the reader's contains test and then
    // throw when its value is read.
    if (const auto inode = identity.inode()) j["inode"] = json::array({inode->device, inode->number});
    if (const auto born = identity.born()) j["born"] = time(*born);
    if (const auto size = identity.size()) j["size"] = *size;
    if (const auto modified = identity.modified()) j["modified"] = time(*modified);
    return j;
}

ItemIdentity identityFrom(const json& j) {
    ItemIdentity::Fields fields{.type = static_cast<ItemIdentity::Type>(j.at("type").get<int>())};
    // The contains tests are required as well as meaningful: operator[] on a const object must not
    // be given a missing key. A key that is absent leaves its field unset.
    if (j.contains("inode"))
        fields.inode = ItemIdentity::Inode{.device = j["inode"].at(0).get<uint64_t>(), .number = j["inode"].at(1).get<uint64_t>()};
    if (j.contains("born")) fields.born = timeFrom(j["born"]);
    if (j.contains("size")) fields.size = j["size"].get<uint64_t>();
    if (j.contains("modified")) fields.modified = timeFrom(j["modified"]);
    ItemIdentity identity(fields);
    if (j.contains("mount")) {
        // The record carries the mount's name, in the order unique, id, device. keyOf turns it
        // into the key this process uses, which is then set on the finished identity.
        const json& mount = j["mount"];
        identity.setMount(VolumeTraits::keyOf({.unique = mount.at(0).get<bool>(),
                                               .id = mount.at(1).get<uint64_t>(),
                                               .device = mount.at(2).get<uint64_t>()}));
    }
    return identity;
}

} // namespace quillmere::ApartRecords
