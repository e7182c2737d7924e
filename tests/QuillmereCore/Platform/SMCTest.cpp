/*
 * Checks the SMC client in three steps: how raw value bytes become numbers, how four-character key
 * codes convert to and from text, and how reads and key listing behave against a scripted
 * controller. The scripted controller hands the client a transport function, answers from its own
 * tables and logs each exchange. The tests can therefore check the returned values and also how
 * many exchanges it took to get them.
 */
#include <gtest/gtest.h>

#include <map>

#include "Platform/SMC.h"

using namespace quillmere;

TEST(SMC, DecodesTheSixTypes) {
    struct Case {
        std::string type;
        std::vector<uint8_t> bytes;
        std::optional<double> expected;
    };
    // The first byte is the high one except for the float. The bytes 28 80 make 0x2880 = 10368,
    // and 10368 / 256 = 40.5; FF 80 is negative as a signed number, -128 / 256 = -0.5. For fpe2,
    // 0x1F40 = 8000 and 8000 / 4 = 2000. Too few bytes or an unknown type gives no value, while
    // surplus bytes are ignored, as the second byte of the ui8 case shows.
    for (const auto& c : std::vector<Case>{
             {"sp78", {0x28, 0x80}, 40.5},
             {"sp78", {0xFF, 0x80}, -0.5},
             {"fpe2", {0x1F, 0x40}, 2000.0},
             {"ui16", {0x01, 0x2C}, 300.0},
             {"ui16", {0x01}, std::nullopt},
             {"ui8 ", {0xFE, 0x01}, 254.0},
             {"ui32", {0x00, 0x01, 0x00, 0x02}, 65538.0},
             {"flt ", {0x00, 0x00, 0x48, 0x42}, 50.0}, // little-endian, unlike the rest
             {"flt ", {0x00, 0x00, 0x48}, std::nullopt},
             {"si16", {0x00, 0x10}, std::nullopt},
             {"ui8", {0x10}, std::nullopt}, // the type must match all four characters
         })
        EXPECT_EQ((SMC::Value{.type = c.type, .bytes = c.bytes}.asDouble()), c.expected) << c.type;
}

TEST(SMC, KeyCodes) {
    // The first character sits in the highest byte: 50 53 54 52 reads P, S, T, R.
    EXPECT_EQ(SMC::string(0x50535452), "PSTR");
    EXPECT_EQ(SMC::fourCC("#KEY"), 0x234B4559u);
    EXPECT_EQ(SMC::fourCC("TC0Pextra"), SMC::fourCC("TC0P"));
    EXPECT_EQ(SMC::fourCC("ab"), 0x6162u) << "short texts are not padded";
    EXPECT_EQ(SMC::string(SMC::fourCC("flt ")), "flt ");
    // The literal is split before the last 0 because a hex escape takes in every hex digit that
    // follows, so AC and 0 would otherwise merge into one escape.
    EXPECT_EQ(SMC::string(0x54A5DB30), "T\xE2\x80\xA2\xE2\x82\xAC" "0") << "high bytes are Mac OS Roman";
}

TEST(SMC, UnavailableWithoutTransport) {
    // The shared client on Linux: nothing to talk to, so nothing is ever exchanged.
    auto& smc = SMC::shared();
    EXPECT_FALSE(smc.isAvailable());
    EXPECT_FALSE(smc.read("TC0P"));
    EXPECT_FALSE(smc.readDouble("PSTR"));
    EXPECT_TRUE(smc.allKeys().empty());
}

namespace {

// A controller stand-in: keys with their type and bytes, and a log of every exchange.
struct FakeController {
    struct Entry {
        std::string type;
        uint32_t size;
        std::vector<uint8_t> bytes;
    };
    std::map<std::string, Entry> keys;
    std::vector<std::string> order;
    std::vector<std::pair<uint8_t, std::string>> log;
    // While this is empty it equals no index, so no listed key fails.
    std::optional<uint32_t> failingIndex;

    // The function captures this object by pointer, so the controller must outlive the client that
    // uses it. Changes to the tables and the log take effect between reads.
    SMC::Transport transport() {
        return [this](const SMC::Param& in) -> std::optional<SMC::Param> {
            SMC::Param out;
            // Logged before any answer is chosen, so failed exchanges count too.
            log.emplace_back(in.command, SMC::string(in.key));
            if (in.command == SMC::keyAtIndex) {
                if (in.data32 >= order.size() || in.data32 == failingIndex) {
                    out.result = 0x84;
                    return out;
                }
                out.key = SMC::fourCC(order[in.data32]);
                return out;
            }
            auto it = keys.find(SMC::string(in.key));
            if (it == keys.end()) {
                out.result = 0x84; // the controller's "no such key"
                return out;
            }
            if (in.command == SMC::readKeyInfo) {
                out.keyInfo.dataSize = it->second.size;
                out.keyInfo.dataType = SMC::fourCC(it->second.type);
                return out;
            }
            // A value read must carry the size that the key information reported; anything else
            // counts as a failed exchange, not as a controller error.
            if (in.command != SMC::readValue || in.keyInfo.dataSize != it->second.size) return std::nullopt;
            std::copy_n(it->second.bytes.begin(), std::min<size_t>(32, it->second.bytes.size()), out.bytes);
            return out;
        };
    }
};

} // namespace

TEST(SMC, ReadsThroughTheKeyInfoCache) {
    FakeController fake;
    fake.keys["TC0P"] = {"sp78", 2, {0x28, 0x80}};
    fake.keys["BIG!"] = {"ch8*", 40, std::vector<uint8_t>(40, 7)};
    SMC smc(fake.transport());
    ASSERT_TRUE(smc.isAvailable());

    EXPECT_EQ(smc.readDouble("TC0P"), 40.5);
    EXPECT_EQ(smc.readDouble("TC0P"), 40.5);
    // One information request and two value reads make three.
    EXPECT_EQ(fake.log.size(), 3u) << "key information is asked once, then one exchange per read";

    auto big = smc.read("BIG!");
    ASSERT_TRUE(big);
    EXPECT_EQ(big->bytes.size(), 32u) << "a 40-byte key yields its first 32 bytes";
    EXPECT_EQ(big->type, "ch8*");
    EXPECT_FALSE(big->asDouble());

    fake.log.clear();
    EXPECT_FALSE(smc.read("NONE"));
    EXPECT_FALSE(smc.read("NONE"));
    // Each failed read ends after a single exchange, so two reads make two.
    EXPECT_EQ(fake.log.size(), 2u) << "a failed key is not cached and is asked again";
}

TEST(SMC, ListsKeysInIndexOrderSkippingFailures) {
    FakeController fake;
    fake.order = {"#KEY", "TC0P", "FNum", "PSTR"};
    fake.keys["#KEY"] = {"ui32", 4, {0, 0, 0, 4}};
    // Index 2 is FNum, which must be missing from the list without ending the walk before PSTR.
    fake.failingIndex = 2;
    SMC smc(fake.transport());
    EXPECT_EQ(smc.allKeys(), (std::vector<std::string>{"#KEY", "TC0P", "PSTR"}));

    FakeController none;
    none.keys["#KEY"] = {"ui32", 4, {0, 0, 0, 0}};
    EXPECT_TRUE(SMC(none.transport()).allKeys().empty());

    // The order list stays empty, so every index is answered with an error. The walk goes on past
    // errors, which is why the count below reaches the limit and does not stop at the first
    // failure.
    FakeController huge;
    huge.keys["#KEY"] = {"ui32", 4, {0, 1, 0, 0}}; // 65,536 keys claimed
    SMC(huge.transport()).allKeys();
    size_t walks = 0;
    for (const auto& [command, key] : huge.log) walks += command == SMC::keyAtIndex;
    EXPECT_EQ(walks, 8192u) << "the walk stops at 8192 indexes";
}
