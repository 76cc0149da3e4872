#include "tests/blackbox/viewer_stage.h"

#include <filesystem>

void ViewerStage::SetUp()
{
    layOutStage(dir, false);
    std::filesystem::copy_file(FAKE_RENDERER, dir / ".tools/ddjvu");
    writeTool(dir, "djvudump", "#!/bin/sh\ncat \"$1.source-dump\"\n");
    document = dir / "book.djvu";
    writeFile(document, "AT&TFORM");
    writeFile(document + ".source-dump", dumpText({{1000, 800}, {2000, 3000}}));
}

std::vector<std::string> ViewerStage::log() const
{
    return splitLines(readFile(dir / "log.txt"));
}

ProcessResult ViewerStage::runViewer(const std::vector<std::string>& args,
                                     const std::string& binary,
                                     const std::map<std::string, std::string>& env)
{
    std::vector<std::string> argv = {binary};
    argv.insert(argv.end(), args.begin(), args.end());
    std::map<std::string, std::string> environment = {{"DJVU320_MENU_RECORD", menuRecordPath(dir)}};
    for (const auto& [name, value] : env)
        environment[name] = value;
    // A log left by an earlier start already has its "Piping: " line; the
    // renderer's own call record tells this start's call apart.
    auto calls = environment.count("FAKE_RENDERER_LOG") ? environment["FAKE_RENDERER_LOG"]
                                                       : dir / "renderer-calls.txt";
    size_t before = splitLines(readFile(calls)).size();
    return runProcess(argv, dir.path, environment,
                      [calls, before] { return splitLines(readFile(calls)).size() > before; });
}

ProcessResult ViewerStage::runStaged(const std::vector<std::string>& args,
                                     const std::map<std::string, std::string>& env)
{
    return runViewer(args, stageDir() + "/djvu320", env);
}

ProcessResult ViewerStage::runProbe(const std::vector<std::string>& args,
                                    const std::map<std::string, std::string>& env)
{
    return runViewer(args, VIEWER_PROBE, env);
}
