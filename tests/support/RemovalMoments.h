#pragma once

#include <functional>
#include <utility>

#include "Platform/Linux/TreeRemoval.h"

namespace quillmere::test {

// Acts at each moment a removal pauses between a look and the step the look guards
// (TreeRemoval::pause) while the object lives, so another program's move happens exactly there,
// every time. What the act does itself (another removal, say) is not paused again.
class AtRemovalMoments {
public:
    using Act = std::function<void(TreeRemoval::Moment moment, int dirfd, const char* name)>;

    explicit AtRemovalMoments(Act act) {
        current() = std::move(act);
        TreeRemoval::pause = &call;
    }
    ~AtRemovalMoments() {
        TreeRemoval::pause = nullptr;
        current() = {};
    }
    AtRemovalMoments(const AtRemovalMoments&) = delete;
    AtRemovalMoments& operator=(const AtRemovalMoments&) = delete;

private:
    static Act& current() {
        static Act act;
        return act;
    }
    static void call(TreeRemoval::Moment moment, int dirfd, const char* name) {
        static thread_local bool acting = false;
        if (acting) return;
        acting = true;
        current()(moment, dirfd, name);
        acting = false;
    }
};

} // namespace quillmere::test
