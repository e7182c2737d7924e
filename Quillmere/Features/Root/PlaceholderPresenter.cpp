#include "Features/Root/PlaceholderPresenter.h"

namespace quillmere::PlaceholderPresenter {

Empty emptyState(Page page, const SystemSnapshot& s) {
    switch (page) {
    case Page::projects:
        if (s.projects.empty() && s.devServers.empty())
            return {"No active projects", "folder.badge.gearshape",
                    "Start a dev server (npm, Vite, Next.js, Python, Docker\u2026) and it will appear here."};
        break;
    case Page::ai:
        if (s.aiWorkloads.empty())
            return {"No local AI runtime is running", "brain",
                    "Start Ollama or LM Studio and loaded models will show up here with their memory and GPU use."};
        break;
    default: break;
    }
    return {std::string(title(page)), std::string(symbol(page)), "This page is not available yet."};
}

} // namespace quillmere::PlaceholderPresenter
