// Stands in for the system menu program in tests: records the working
// directory it was started in and its argument vector, one per line, in the
// file that DJVU320_MENU_RECORD names, then exits 0. Started without that
// name, no test expected the viewer to leave: it says so and exits 3, so a
// test whose process was replaced by the menu fails instead of passing.
//
// With DJVU320_MENU_AGAIN naming a launcher it stays, as the GP2X's menu
// does, until SIGUSR1 (the user chose that launcher in the menu), then
// replaces itself with the launcher, as the menu does; SIGTERM ends it.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv)
{
    const char* record = getenv("DJVU320_MENU_RECORD");
    if (record == nullptr) {
        fprintf(stderr, "the viewer left to the menu where no test expected it\n");
        return 3;
    }
    // Blocked before the record shows the menu has started.
    const char* again = getenv("DJVU320_MENU_AGAIN");
    sigset_t chosen;
    sigemptyset(&chosen);
    sigaddset(&chosen, SIGUSR1);
    if (again != nullptr)
        sigprocmask(SIG_BLOCK, &chosen, nullptr);
    FILE* file = fopen(record, "w");
    if (file == nullptr)
        return 1;
    char directory[4096];
    fprintf(file, "cwd=%s\n", getcwd(directory, sizeof directory) ? directory : "?");
    fprintf(file, "argc=%d\n", argc);
    for (int i = 0; i < argc; ++i)
        fprintf(file, "argv[%d]=%s\n", i, argv[i]);
    fclose(file);
    if (again == nullptr)
        return 0;
    int signalNumber = 0;
    sigwait(&chosen, &signalNumber);
    sigprocmask(SIG_UNBLOCK, &chosen, nullptr);
    execl(again, again, static_cast<char*>(nullptr));
    return 1;
}
