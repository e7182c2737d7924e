// The local AI servers' answers: Ollama's /api/ps and LM Studio's /api/v0/models.
#include "Collectors/AIServerCollector.h"
#include "FuzzSupport.h"

using namespace quillmere;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto body = fuzz::text(data, size);
    if (auto models = AIServerCollector::ollamaModels(body))
        fuzz::check(!models->memory || *models->memory > 0, "no memory is absent, not 0");
    AIServerCollector::lmStudioModels(body);
    return 0;
}
