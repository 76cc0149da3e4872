// From _start to main: the environment, the constructors, exit.

#include <cstdlib>

extern "C" {

extern char** environ;
int main(int argc, char** argv, char** envp);
void __libc_init_array();

// Without the compiler's start files: the empty hooks newlib's
// __libc_init_array and __libc_fini_array call around .init_array and
// .fini_array, and the handle C++ registers static destructors against.
void _init() {}
void _fini() {}
void* __dso_handle = &__dso_handle;

void gp2xStartProgram(int argc, char** argv, char** envp)
{
    environ = envp;
    __libc_init_array();
    exit(main(argc, argv, envp));
}

} // extern "C"
