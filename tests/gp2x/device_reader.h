#pragma once

#include <string>
#include <vector>

#include "tests/support/child_process.h"

// The device test build of the reader started on a document from a scratch
// working directory, its devices the files of a DeviceBoard's folder, its
// menu the stand-in. What it shows is read from the board.
struct DeviceReader {
    // `stage` is the device test stage (its reader runs under the emulator
    // in a cross build); `devices` the board's folder, or "" for none.
    DeviceReader(const std::string& stage, const std::string& workingDirectory,
                 const std::string& devices, const std::string& document);

    // False when the process cannot be started.
    bool start();

    std::vector<std::string> log() const;
    std::string output() const; // its standard output and error
    int renderCount() const;    // the renderer runs it has logged
    std::string lastRenderCommand() const;
    std::string savedPosition() const; // the ".save" file's content
    std::string menuRecord() const;    // what the stand-in menu was started with
    // Running and no renderer (or any other child) alive.
    bool idle();
    // Processor seconds (user and system) it has used so far.
    double processorSeconds() const;

    ChildProcess process;

private:
    std::string stage;
    std::string directory;
    std::string devices;
    std::string document;
};
