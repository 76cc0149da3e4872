// Stands in for .tools/ddjvu in tests. It writes the window it is asked for
// as a pattern the tests can predict: pixel (column c, row r) of a window
// at +X+Y (Y counted from the page's bottom) holds
//     ((X + c) & 0xFF) << 8 | ((Y + H - 1 - r) & 0xFF)
// so a shifted or flipped window shows. Each call appends its arguments,
// joined by '|', to the file FAKE_RENDERER_LOG names (default
// "renderer-calls.txt" in the working directory). FAKE_RENDERER_MODE picks a
// fault: "short" writes rows of 2 x W bytes, "extra" writes many more rows
// than asked, "half" writes half the rows and stops, "killed" writes half
// the rows and is killed, "slow" pauses for half a second halfway, "nothing"
// writes none.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv)
{
    const char* logPath = getenv("FAKE_RENDERER_LOG");
    FILE* log = fopen(logPath != nullptr ? logPath : "renderer-calls.txt", "a");
    if (log != nullptr) {
        for (int i = 1; i < argc; ++i)
            fprintf(log, "%s%s", i > 1 ? "|" : "", argv[i]);
        fprintf(log, "\n");
        fclose(log);
    }
    int width = 0, height = 0, x = 0, y = 0;
    for (int i = 1; i < argc; ++i) {
        if (strncmp(argv[i], "-segment=", 9) == 0)
            sscanf(argv[i] + 9, "%dx%d+%d+%d", &width, &height, &x, &y);
    }
    const char* modeText = getenv("FAKE_RENDERER_MODE");
    std::string mode = modeText != nullptr ? modeText : "";
    if (mode == "nothing" || width <= 0 || height <= 0)
        return 0;

    int rows = height;
    size_t recordBytes = 3 * static_cast<size_t>(width);
    if (mode == "short")
        recordBytes = 2 * static_cast<size_t>(width);
    if (mode == "extra")
        rows = height * 50;
    if (mode == "half" || mode == "killed")
        rows = height / 2;

    std::vector<uint8_t> record(recordBytes, 0);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < width && 2 * static_cast<size_t>(c) + 1 < recordBytes; ++c) {
            uint16_t pixel = static_cast<uint16_t>(((x + c) & 0xFF) << 8 | ((y + height - 1 - r) & 0xFF));
            memcpy(&record[2 * static_cast<size_t>(c)], &pixel, 2);
        }
        if (fwrite(record.data(), 1, record.size(), stdout) != record.size())
            return 1;
        if (mode == "slow" && r == rows / 2) {
            fflush(stdout);
            usleep(500000);
        }
    }
    if (mode == "killed") {
        fflush(stdout);
        raise(SIGKILL);
    }
    return 0;
}
