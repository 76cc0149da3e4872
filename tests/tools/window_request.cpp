/*
 * Translates a test's window request into the renderer's arguments and into a short label for
 * traces.
 */
#include "tests/tools/window_request.h"

#include "protocol/render_request.h"

std::vector<std::string> rendererArguments(const WindowRequest& request, const std::string& document)
{
    // The values are matched by position, so their order must follow RenderRequest's fields.
    return RenderRequest{request.page, request.subsample, true,      request.width,
                         request.height, request.x,       request.y, document}
        .arguments();
}

std::string describe(const WindowRequest& r)
{
    return "page " + std::to_string(r.page) + " " + std::to_string(r.width) + "x" + std::to_string(r.height) + "+" +
           std::to_string(r.x) + "+" + std::to_string(r.y) + " subsample " + std::to_string(r.subsample);
}
