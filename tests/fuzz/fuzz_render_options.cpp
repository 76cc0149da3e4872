// Any bytes as the renderer's command line (split at NUL bytes into
// arguments): parsing never crashes, and what it accepts is in range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/render_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> words{"ddjvu"};
    std::string word;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\0') {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    words.push_back(word);
    std::vector<const char*> argv;
    for (const std::string& w : words)
        argv.push_back(w.c_str());
    argv.push_back(nullptr);

    RenderOptions options;
    std::string complaint =
        parseRenderOptions(static_cast<int>(words.size()), argv.data(), options);
    if (complaint.empty()) {
        if (options.path == nullptr || options.page < 1 || options.subsample < 1 ||
            options.subsample > kMaxRendererSubsample)
            abort();
        if (options.hasSegment &&
            (options.segmentWidth < 0 || options.segmentHeight < 0 ||
             options.segmentWidth > kMaxWindowCoordinate ||
             options.segmentHeight > kMaxWindowCoordinate))
            abort();
    } else if (complaint.find('\n') != std::string::npos) {
        abort(); // the complaint is one line
    }
    return 0;
}
