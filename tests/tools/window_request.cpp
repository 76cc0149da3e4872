#include "tests/tools/window_request.h"

std::vector<std::string> rendererArguments(const WindowRequest& request, const std::string& document)
{
    return {"-format=gp2x", "-page=" + std::to_string(request.page),
            "-segment=" + std::to_string(request.width) + "x" + std::to_string(request.height) + "+" +
                std::to_string(request.x) + "+" + std::to_string(request.y),
            "-subsample=" + std::to_string(request.subsample), document};
}

std::string describe(const WindowRequest& r)
{
    return "page " + std::to_string(r.page) + " " + std::to_string(r.width) + "x" + std::to_string(r.height) + "+" +
           std::to_string(r.x) + "+" + std::to_string(r.y) + " subsample " + std::to_string(r.subsample);
}
