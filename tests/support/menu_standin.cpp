// Stands in for the system menu program in tests: records the working
// directory it was started in and its argument vector, one per line, in the
// file that DJVU320_MENU_RECORD names, then exits 0. Started without that
// name, no test expected the viewer to leave: it says so and exits 3, so a
// test whose process was replaced by the menu fails instead of passing.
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
    FILE* file = fopen(record, "w");
    if (file == nullptr)
        return 1;
    char directory[4096];
    fprintf(file, "cwd=%s\n", getcwd(directory, sizeof directory) ? directory : "?");
    fprintf(file, "argc=%d\n", argc);
    for (int i = 0; i < argc; ++i)
        fprintf(file, "argv[%d]=%s\n", i, argv[i]);
    fclose(file);
    return 0;
}
