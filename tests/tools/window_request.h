#pragma once

#include <string>
#include <vector>

// A window asked of a renderer, in pixels of the page reduced by the subsample.
struct WindowRequest {
    int page;
    int width;
    int height;
    int x;
    int y; // from the page's bottom edge
    int subsample;
};

// The renderer's command line for `request`, without the program.
std::vector<std::string> rendererArguments(const WindowRequest& request, const std::string& document);

// "page 2 320x240+0+0 subsample 4", for test traces.
std::string describe(const WindowRequest& request);
