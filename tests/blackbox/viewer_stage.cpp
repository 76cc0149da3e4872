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
    std::string where = dir.path;
    return runProcess(argv, dir.path, environment,
                      [where] { return logHasLineStarting(where, "Piping: "); });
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
