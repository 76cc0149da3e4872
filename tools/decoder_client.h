#pragma once

#include <string>

#include "protocol/render_request.h"
#include "tools/decoder_settings.h"
#include "tools/record_buffer.h"

// The renderer's side of the resident decoder: it asks the decoder of the
// request's document for the window, starting the decoder when none runs.
// Any failure (no sound folder, no decoder, a refused or foreign socket, a
// decoder that ends mid-request or answers too late) leaves the renderer to
// decode the window itself, exactly as without a decoder.
struct DecoderClient {
    DecoderSettings settings;
    std::string why; // why the last fetch failed

    // True with the window's records in `records`, all of them. Must run
    // before the renderer starts the library: it may fork the decoder.
    bool fetch(const RenderRequest& request, const char* toolPath, RecordBuffer& records);

    // Appends `outcome` to the trace file, when one is set.
    void trace(const std::string& outcome) const;
};
