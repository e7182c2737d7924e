#include "DesignSystem/Focus/PressKeysOnX.h"

#include <bitset>
#include <cstdlib>
#include <deque>
#include <memory>

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QObject>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
// A field of XKB's header is named "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

namespace quillmere::PressKeysOnX {

namespace {

// The one bit of a key event's state that the protocol leaves unused (13 and 14 carry XKB's
// group): set here on a press whose key was down already. Qt hands the state on whole as the key
// event's native modifiers, and the accessibility bridge's copy keeps them.
constexpr uint16_t kHeld = 0x8000;

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

using KeyMap = std::bitset<256>; // by key code

class ServerKeys final : public QObject, public QAbstractNativeEventFilter {
public:
    ServerKeys(xcb_connection_t* connection, QObject* parent) : QObject(parent), connection_(connection) {
        detectable_ = repeatsWithoutReleases();
        ask(); // a key held as the program starts (Return from the terminal that ran it) is held here too
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7f) {
        case XCB_KEY_PRESS: {
            catchUp(event->full_sequence);
            auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
            if (down_[press->detail]) press->state |= kHeld;
            down_[press->detail] = true;
            break;
        }
        case XCB_KEY_RELEASE: {
            catchUp(event->full_sequence);
            const xcb_keycode_t code = reinterpret_cast<const xcb_key_release_event_t*>(event)->detail;
            // Without detectable auto-repeat a repeat comes as a release and a press: only a key
            // the server no longer holds down has come up.
            if (detectable_ || !downNow(code)) down_[code] = false;
            break;
        }
        case XCB_FOCUS_IN:
            // While the keyboard was another client's (or grabbed), keys came up there.
            ask();
            break;
        default: break;
        }
        return false;
    }

private:
    struct Answer {
        uint32_t sequence; // of the request the server answered
        KeyMap down;
    };

    bool repeatsWithoutReleases() {
        const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(connection_, &xcb_xkb_id);
        if (!xkb || !xkb->present) return false;
        ReplyPtr<xcb_xkb_use_extension_reply_t> used(xcb_xkb_use_extension_reply(
            connection_, xcb_xkb_use_extension(connection_, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr));
        if (!used || !used->supported) return false;
        constexpr uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
        ReplyPtr<xcb_xkb_per_client_flags_reply_t> flags(xcb_xkb_per_client_flags_reply(
            connection_, xcb_xkb_per_client_flags(connection_, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0), nullptr));
        return flags && (flags->value & flag);
    }

    std::optional<Answer> keyMap() const {
        const xcb_query_keymap_cookie_t cookie = xcb_query_keymap(connection_);
        ReplyPtr<xcb_query_keymap_reply_t> reply(xcb_query_keymap_reply(connection_, cookie, nullptr));
        if (!reply) return std::nullopt;
        Answer answer{.sequence = cookie.sequence, .down = {}};
        for (size_t code = 0; code < answer.down.size(); ++code) answer.down[code] = (reply->keys[code / 8] >> (code % 8)) & 1u;
        return answer;
    }

    bool downNow(xcb_keycode_t code) const {
        const auto answer = keyMap();
        return answer && answer->down[code];
    }

    // The server's key map holds from its request on: events it sent before are older, and still
    // to be read here, so it is taken in only at the first key event sent after it.
    void ask() {
        if (auto answer = keyMap()) answers_.push_back(*answer);
    }
    void catchUp(uint32_t sequence) {
        while (!answers_.empty() && static_cast<int32_t>(sequence - answers_.front().sequence) >= 0) {
            down_ = answers_.front().down;
            answers_.pop_front();
        }
    }

    xcb_connection_t* connection_;
    bool detectable_ = false;
    KeyMap down_;                // the keys down as the events read so far tell
    std::deque<Answer> answers_; // key maps waiting for the events sent before them
};

} // namespace

bool listen() {
    static const bool started = [] {
        const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (!x11 || !x11->connection()) return false;
        qGuiApp->installNativeEventFilter(new ServerKeys(x11->connection(), qGuiApp));
        return true;
    }();
    return started;
}

std::optional<bool> held(const QKeyEvent* event) {
    // An event made by Qt itself (the shortcut override of a posted press) or by a test carries no
    // key code; the server's always do.
    if (!listen() || event->nativeScanCode() == 0 || event->type() == QEvent::KeyRelease) return std::nullopt;
    return (event->nativeModifiers() & kHeld) != 0;
}

} // namespace quillmere::PressKeysOnX
