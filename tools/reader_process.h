#pragma once

#include <string>

// What /proc/<pid>/stat says of a process, as Linux 2.4 already has it.
struct ProcessStat {
    std::string command; // the name between the brackets
    char state = '?';
    int parent = 0;
    unsigned long long startTime = 0; // clock ticks after boot
};

// Parses the one line of /proc/<pid>/stat. Pure.
bool parseProcessStat(const std::string& line, ProcessStat& stat);

// The reader a renderer works for, told by process id and start time, so a
// reused process id is not mistaken for it.
struct ReaderProcess {
    int pid = 0;
    unsigned long long startTime = 0;

    // The renderer's parent, or the parent's parent when the parent is the
    // shell that popen starts.
    static ReaderProcess ofThisProcess();
    // Still running (and not a zombie) with the same start time.
    bool alive() const;
};

// A shell's command name: sh, dash, bash, ash, busybox and the like.
bool isShellName(const std::string& command);
