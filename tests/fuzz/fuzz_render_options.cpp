// Any bytes as the renderer's command line (split at NUL bytes into
// arguments): parsing never crashes, what it accepts is in range, and its
// arguments read back as the same request.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "protocol/render_request.h"

// Aborting is how a broken promise is reported to the fuzzer. The input becomes an argument list,
// is parsed, and then either the accepted request or the complaint is checked.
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
    // The last word has no NUL after it, so it is added here: "a\0b" gives ddjvu, a, b. Empty
    // input still gives one empty argument.
    words.push_back(word);
    // These pointers lead into the strings of words, which must not change from here on. The
    // closing null is not part of the count passed to parse.
    std::vector<const char*> argv;
    for (const std::string& w : words)
        argv.push_back(w.c_str());
    argv.push_back(nullptr);

    RenderRequest request;
    std::string complaint = RenderRequest::parse(static_cast<int>(words.size()), argv.data(), request);
    if (complaint.empty()) {
        if (request.path != words.back() || request.page < 1 || request.page > kMaxWindowCoordinate ||
            request.subsample < 1 || request.subsample > kMaxRendererSubsample)
            abort();
        // The window's fields count only when one was given. Sizes start at 1, positions at 0.
        if (request.hasWindow &&
            (request.width < 1 || request.height < 1 || request.width > kMaxWindowCoordinate ||
             request.height > kMaxWindowCoordinate || request.x < 0 || request.x > kMaxWindowCoordinate ||
             request.y < 0 || request.y > kMaxWindowCoordinate))
            abort();
        RenderRequest again;
        std::vector<std::string> back = request.arguments();
        back.insert(back.begin(), "ddjvu");
        std::vector<const char*> backArgv;
        for (const std::string& w : back)
            backArgv.push_back(w.c_str());
        // arguments() leaves out the program name, so it was put back in front; the second parse
        // must accept the list and give an equal request.
        if (!RenderRequest::parse(static_cast<int>(back.size()), backArgv.data(), again).empty() ||
            !(again == request))
            abort();
    } else if (complaint.find('\n') != std::string::npos) {
        abort(); // the complaint is one line
    }
    return 0;
}
