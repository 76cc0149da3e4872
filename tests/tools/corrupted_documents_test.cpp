// Both tools, and the viewer on top of them, on documents damaged in the
// ways files get damaged: cut short, bytes flipped, chunk sizes wrong. In
// the sanitizer build a report ends the tool with a failure, so these runs
// also check memory safety. Never a crash; the renderer delivers the whole
// window or nothing at all.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "tests/support/test_support.h"
#include "tests/tools/tool_documents.h"

namespace {

struct Damage {
    std::string name;
    std::string bytes;
};

// The same corpus every run: a small generator, not the clock.
uint32_t nextRandom(uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

std::vector<Damage> damagedCopies(const std::string& good)
{
    std::vector<Damage> copies;
    for (int eighth = 1; eighth < 8; ++eighth)
        copies.push_back({"cut at " + std::to_string(eighth) + "/8", good.substr(0, good.size() * eighth / 8)});
    copies.push_back({"cut after the header", good.substr(0, 16)});

    uint32_t state = 2463534242u;
    for (int i = 0; i < 24; ++i) {
        std::string bytes = good;
        size_t at = 16 + nextRandom(state) % (bytes.size() - 16);
        bytes[at] = static_cast<char>(bytes[at] ^ (1 + nextRandom(state) % 255));
        copies.push_back({"byte " + std::to_string(at) + " flipped", bytes});
    }

    // Wrong sizes in the headers of the chunks the tools rely on.
    const char* ids[] = {"FORM", "DIRM", "INFO", "Sjbz", "BG44", "FG44"};
    const uint32_t sizes[] = {0, 1, 0x7FFFFFFF, 0xFFFFFFFF};
    for (const char* id : ids) {
        size_t at = good.find(id, 12);
        if (at == std::string::npos || at + 8 > good.size())
            continue;
        for (uint32_t size : sizes) {
            std::string bytes = good;
            for (int b = 0; b < 4; ++b)
                bytes[at + 4 + b] = static_cast<char>(size >> (24 - 8 * b));
            copies.push_back({std::string(id) + " size " + std::to_string(size), bytes});
        }
    }
    return copies;
}

bool oneLineAtMost(const std::string& errors)
{
    size_t newline = errors.find('\n');
    return newline == std::string::npos || newline == errors.size() - 1;
}

} // namespace

TEST(CorruptedDocuments, TheToolsNeverCrashAndTheRendererDeliversAllOrNothing)
{
    ScratchDir folder;
    const std::string good = readFile(multiPageDocument(folder.path));
    const std::string tools = TOOLS_DIR;
    const int width = 120, rows = 90;
    for (const Damage& damage : damagedCopies(good)) {
        SCOPED_TRACE(damage.name);
        const std::string path = folder / "damaged.djvu";
        writeFile(path, damage.bytes);

        ProcessResult dump = runChild({tools + "/djvudump", path}, folder.path);
        ASSERT_NE(dump.exitStatus, -1) << "the structure tool crashed: " << dump.errors;
        EXPECT_TRUE(oneLineAtMost(dump.errors)) << dump.errors;
        if (dump.exitStatus != 0) {
            EXPECT_EQ(dump.output, "");
        }

        for (int page = 1; page <= 4; ++page) {
            ProcessResult render = runChild(
                {tools + "/ddjvu", "-format=gp2x", "-page=" + std::to_string(page),
                 "-segment=" + std::to_string(width) + "x" + std::to_string(rows) + "+0+0",
                 "-subsample=1", path},
                folder.path);
            ASSERT_NE(render.exitStatus, -1) << "page " << page << ": the renderer crashed: " << render.errors;
            EXPECT_TRUE(oneLineAtMost(render.errors)) << render.errors;
            EXPECT_EQ(render.errors.find("Sanitizer"), std::string::npos) << render.errors;
            EXPECT_TRUE(render.output.empty() ||
                        render.output.size() == static_cast<size_t>(3 * width * rows))
                << "page " << page << ": " << render.output.size() << " bytes";
        }
    }
}

TEST(CorruptedDocuments, TheViewerAlwaysEndsWellOnThem)
{
    ScratchDir folder;
    const std::string good = readFile(multiPageDocument(folder.path));
    std::vector<Damage> copies = damagedCopies(good);
    for (size_t i = 0; i < copies.size(); i += 3) {
        const Damage& damage = copies[i];
        SCOPED_TRACE(damage.name);
        ScratchDir stage;
        layOutStage(stage, true);
        const std::string path = stage / "damaged.djvu";
        writeFile(path, damage.bytes);
        std::string where = stage.path;
        // The viewer either leaves by itself after a failure line, or shows
        // the first page and is asked to quit once it has.
        ProcessResult result = runProcess({stageDir() + "/djvu320", path}, stage.path,
                                          {{"SDL_VIDEODRIVER", "dummy"}}, [where] {
                                              return fileExists(where + "/damaged.djvu.save") &&
                                                     logHasLineStarting(where, "Piping: ");
                                          });
        EXPECT_TRUE(result.exited) << result.output;
        EXPECT_EQ(result.exitStatus, 0) << result.output;
        std::vector<std::string> log = splitLines(readFile(stage / "log.txt"));
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.front(), "Selected mode 320 x 240");
    }
}
