#pragma once

#include <string>

// The reader a renderer works for, told by process id, start time and
// command, so neither a reused process id nor the program the reader
// replaces itself with when it leaves (the menu) is mistaken for it.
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
    std::string command; // empty: not known, not compared

    // The renderer's parent, or the parent's parent when the parent is the
    // shell that popen starts.
    static ReaderProcess ofThisProcess();
    // The process `pid` started at `startTime`, with the command it runs now.
    static ReaderProcess running(int pid, unsigned long long startTime);
    // Still running (and not a zombie) with the same start time and command.
    bool alive() const;

    // Whether the process `pid` is stopped, by a signal or a tracer.
    static bool stopped(int pid);
    // The effective user of the process `pid`; -1 when it cannot be told.
    static long userOf(int pid);

    // Parses the one line of /proc/<pid>/stat. Pure.
    static bool parseStat(const std::string& line, Stat& stat);
    // A shell's command name: sh, dash, bash, ash, busybox and the like.
    static bool isShell(const std::string& command);
};
