#pragma once

#include <string>

// The reader a renderer works for, told by process id and start time, so a
// reused process id is not mistaken for it.
struct ReaderProcess {
    // What /proc/<pid>/stat says of a process, as Linux 2.4 already has it.
    struct Stat {
        std::string command; // the name between the brackets
        char state = '?';
        int parent = 0;
        unsigned long long startTime = 0; // clock ticks after boot
    };

    int pid = 0;
    unsigned long long startTime = 0;

    // The renderer's parent, or the parent's parent when the parent is the
    // shell that popen starts.
    static ReaderProcess ofThisProcess();
    // Still running (and not a zombie) with the same start time.
    bool alive() const;

    // Parses the one line of /proc/<pid>/stat. Pure.
    static bool parseStat(const std::string& line, Stat& stat);
    // A shell's command name: sh, dash, bash, ash, busybox and the like.
    static bool isShell(const std::string& command);
};
