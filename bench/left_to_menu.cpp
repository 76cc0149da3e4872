// Stands in for the system menu in the benchmarks that run the viewer's
// code in-process: that code leaves to the menu only when something failed,
// and a failure must stop the benchmark rather than end it quietly.

#include <cstdio>

int main()
{
    fprintf(stderr, "the viewer's code left to the menu: the benchmark stopped; "
                    "its log.txt says why\n");
    return 1;
}
