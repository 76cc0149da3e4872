#pragma once
// The system calls the device layer makes, numbered as Linux 2.4's ARM port
// numbers them (include/asm-arm/unistd.h there). The old ABI takes the
// number in the instruction itself: swi 0x900000 + n.

#define GP2X_OLD_ABI_BASE 0x900000

//   X(name, number)
#define GP2X_SYSTEM_CALLS \
    X(exit, 1) \
    X(fork, 2) \
    X(read, 3) \
    X(write, 4) \
    X(open, 5) \
    X(close, 6) \
    X(unlink, 10) \
    X(execve, 11) \
    X(chdir, 12) \
    X(lseek, 19) \
    X(getpid, 20) \
    X(getuid, 24) \
    X(access, 33) \
    X(sync, 36) \
    X(kill, 37) \
    X(rename, 38) \
    X(mkdir, 39) \
    X(rmdir, 40) \
    X(dup, 41) \
    X(pipe, 42) \
    X(times, 43) \
    X(brk, 45) \
    X(getgid, 47) \
    X(geteuid, 49) \
    X(ioctl, 54) \
    X(fcntl, 55) \
    X(umask, 60) \
    X(dup2, 63) \
    X(getppid, 64) \
    X(setsid, 66) \
    X(sigaction, 67) \
    X(gettimeofday, 78) \
    X(readlink, 85) \
    X(munmap, 91) \
    X(ftruncate, 93) \
    X(setpriority, 97) \
    X(socketcall, 102) \
    X(setitimer, 104) \
    X(wait4, 114) \
    X(fsync, 118) \
    X(sigreturn, 119) \
    X(uname, 122) \
    X(sigprocmask, 126) \
    X(sched_yield, 158) \
    X(nanosleep, 162) \
    X(poll, 168) \
    X(pwrite, 181) \
    X(getcwd, 183) \
    X(vfork, 190) \
    X(mmap2, 192) \
    X(stat64, 195) \
    X(lstat64, 196) \
    X(fstat64, 197) \
    X(getdents64, 217)

enum Gp2xSystemCall {
#define X(name, number) GP2X_SYS_##name = number,
    GP2X_SYSTEM_CALLS
#undef X
};

// Linux 2.4 on ARM has no system call per socket operation: socketcall()
// takes the operation's number and a pointer to its arguments
// (include/linux/net.h there).
//   X(name, number)
#define GP2X_SOCKET_CALLS \
    X(socket, 1) \
    X(bind, 2) \
    X(connect, 3) \
    X(listen, 4) \
    X(accept, 5) \
    X(socketpair, 8) \
    X(send, 9) \
    X(recv, 10) \
    X(shutdown, 13) \
    X(setsockopt, 14) \
    X(getsockopt, 15)

enum Gp2xSocketCall {
#define X(name, number) GP2X_SOCKET_##name = number,
    GP2X_SOCKET_CALLS
#undef X
};
