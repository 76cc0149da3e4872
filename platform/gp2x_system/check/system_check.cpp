// Runs on the device (or under qemu-arm as an ARMv4T) and tries what the
// system layer offers: start-up, files and folders, errors, processes,
// signals, threads, local sockets and poll, and threads that give way to
// the first when a connection arrives. One line per check, then the count;
// exit 1 if any failed. Its scratch folder is the one it is given, or the
// current one.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/time.h>
#include <sys/times.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "platform/gp2x_system/heap_budget.h"

// The system layer's own: the heap's furthest extent and the growths it
// refused (memory.cpp).
extern "C" size_t gp2x_heap_peak();
extern "C" unsigned long gp2x_heap_refusals();

namespace {

// Tallies that check() keeps and main turns into the exit status. The forked children report
// through their own exit status and don't call check(), so these counts in the first process stay
// complete.
int passed = 0;
int failed = 0;

// Reports one result and goes on, so a failure doesn't stop the run and later steps still execute
// after it. The conditional picks which of the two counters to raise.
void check(bool good, const char* what)
{
    printf("%s %s\n", good ? "ok  " : "FAIL", what);
    (good ? passed : failed) += 1;
}

// Set by a static constructor: start-up must run them before main.
int constructed = 0;
// The constructor's assignment has to run as code at start-up. A plain initial value of 42 would
// already stand in the program image and prove nothing about constructors.
struct Constructed {
    Constructed() { constructed = 42; }
} constructedObject;

// Needs a heap that has not been near its ceiling yet, because it measures how far the peak moves
// for a 4 MiB block.
void checkStartUp(int argc, char** argv)
{
    check(constructed == 42, "static constructors ran before main");
    check(argc >= 1 && argv[argc] == nullptr, "arguments end in a null");
    // Whoever starts the program must set GP2X_SYSTEM_CHECK to "environment", or this check fails.
    const char* marker = getenv("GP2X_SYSTEM_CHECK");
    check(marker != nullptr && strcmp(marker, "environment") == 0, "the environment arrived");
    struct timeval now;
    // 1000000000 seconds after the epoch falls in September 2001, so a clock that starts from 1970
    // fails here.
    check(gettimeofday(&now, nullptr) == 0 && now.tv_sec > 1000000000, "gettimeofday gives today");
    // The string lives until the function returns. Its 3 MiB therefore still count in `before`
    // below, and they keep their place while the larger block comes and goes.
    std::string grown(3 * 1024 * 1024, 'x');
    check(grown.size() == 3u * 1024 * 1024 && grown[grown.size() - 1] == 'x', "the heap grows (brk)");
    // malloc gives the top of the heap back when a large block at its end is
    // freed; the peak stays where the heap reached.
    size_t before = gp2x_heap_peak();
    char* block = static_cast<char*>(malloc(4 << 20));
    if (block != nullptr)
        memset(block, 'y', 4 << 20);
    // With `before` at exactly 3 MiB, `reached` must be at least 3 + 4 MiB less 256 KiB, that is
    // 6.75 MiB. The 256 KiB allow for free space the heap already had, which can serve part of the
    // block without growth.
    size_t reached = gp2x_heap_peak();
    // sbrk(0) reads the end of the heap without moving it. It has to be read before the free, to
    // show afterwards that the end came down while the peak did not.
    char* top = static_cast<char*>(sbrk(0));
    free(block);
    check(before >= 3u << 20 && block != nullptr && reached >= before + (4u << 20) - (256u << 10),
          "the heap's peak grows with the heap");
    check(static_cast<char*>(sbrk(0)) < top && gp2x_heap_peak() == reached,
          "the heap's peak stays when malloc gives memory back");
}

// This program has the decoding process's ceiling: the heap grows, a MiB at
// a time, to within two MiB of it (further than any one ceiling for all
// programs could let it), and no further.
void checkHeapCeiling()
{
    const size_t ceiling = heap_budget::kDecodingCeiling;
    // Taken before the filling starts, so that refusals from earlier don't count as proof of the
    // ceiling.
    unsigned long refusals = gp2x_heap_refusals();
    // The array also bounds the test: if 64 blocks of 1 MiB all succeed there is no ceiling in
    // reach, and the check below fails on `taken` instead of filling memory without end.
    void* blocks[64] = {};
    size_t taken = 0;
    // The bound is tested before the assignment, so blocks[64] is not written. After the loop
    // `taken` counts the successful blocks, and the refused one left a null that needs no free.
    while (taken < 64 && (blocks[taken] = malloc(heap_budget::kMiB)) != nullptr)
        ++taken;
    // The last refused request was for 1 MiB plus malloc's own overhead, so the peak may stop
    // somewhat more than 1 MiB short. Two MiB is the distance tolerated.
    check(taken < 64 && gp2x_heap_peak() > ceiling - 2 * heap_budget::kMiB && gp2x_heap_peak() <= ceiling,
          "the heap grows to its ceiling");
    check(gp2x_heap_refusals() > refusals, "the heap grows no further than its ceiling");
    // Gives the memory back, since the checks that follow allocate from the same heap.
    for (size_t i = 0; i < taken; ++i)
        free(blocks[i]);
}

// Takes one file through its life: created, read back, mapped, moved into a folder, listed and
// removed. The steps build on each other, so one early failure can bring later ones with it.
// `folder` must be writable.
void checkFiles(const std::string& folder)
{
    std::string path = folder + "/gp2x-check.txt";
    // Clears what an interrupted run may have left, as O_EXCL below refuses an existing file.
    // Usually there is nothing to remove, so the result is ignored.
    unlink(path.c_str());
    int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    check(descriptor >= 0, "open creates a file exclusively");
    check(fcntl(descriptor, F_GETFD) == FD_CLOEXEC, "O_CLOEXEC marks the descriptor");
    // F_GETFL returns status flags along with the access mode; the mask keeps the mode alone for
    // the comparison.
    check((fcntl(descriptor, F_GETFL) & O_ACCMODE) == O_WRONLY, "F_GETFL gives newlib's flags back");
    // The text is 13 characters and a newline, 14 bytes without the terminating null. The sizes
    // and the mapping below count on that number.
    check(write(descriptor, "hello, device\n", 14) == 14, "write");
    check(lseek(descriptor, 0, SEEK_END) == 14, "lseek");
    struct stat status;
    check(fstat(descriptor, &status) == 0 && status.st_size == 14 && S_ISREG(status.st_mode),
          "fstat gives the size and kind");
    close(descriptor);
    // The file from above still exists, so the same exclusive open must now fail. errno is read
    // directly after the call, before another call can change it.
    check(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644) < 0 && errno == EEXIST,
          "O_EXCL refuses an existing file (EEXIST)");
    check(stat(path.c_str(), &status) == 0 && status.st_size == 14, "stat");

    FILE* stream = fopen(path.c_str(), "r");
    char line[32] = {};
    check(stream != nullptr && fgets(line, sizeof line, stream) != nullptr && strcmp(line, "hello, device\n") == 0,
          "stdio reads it back");
    if (stream != nullptr)
        fclose(stream);

    descriptor = open(path.c_str(), O_RDONLY);
    void* mapping = mmap(nullptr, 14, PROT_READ, MAP_PRIVATE, descriptor, 0);
    check(mapping != MAP_FAILED && memcmp(mapping, "hello", 5) == 0, "mmap of a file");
    if (mapping != MAP_FAILED)
        munmap(mapping, 14);
    close(descriptor);

    std::string sub = folder + "/gp2x-check.d";
    // Removes an empty folder left by an interrupted run; mkdir would otherwise fail with EEXIST.
    rmdir(sub.c_str());
    check(mkdir(sub.c_str(), 0755) == 0, "mkdir");
    // Moving the file into the new folder also prepares the next checks: the folder is now full
    // for rmdir and has one known name for readdir.
    std::string moved = sub + "/moved.txt";
    check(rename(path.c_str(), moved.c_str()) == 0 && access(moved.c_str(), R_OK) == 0, "rename and access");
    check(rmdir(sub.c_str()) < 0 && errno == ENOTEMPTY, "rmdir of a full folder fails with ENOTEMPTY");
    DIR* directory = opendir(sub.c_str());
    // Counts matches rather than noting one, so a name listed twice fails as well. The entries "."
    // and ".." don't match and are passed over.
    int found = 0;
    if (directory != nullptr) {
        while (struct dirent* entry = readdir(directory))
            found += strcmp(entry->d_name, "moved.txt") == 0 ? 1 : 0;
        closedir(directory);
    }
    check(found == 1, "readdir lists the file");
    // The file goes first, since rmdir has just been shown to refuse a folder that is not empty.
    check(unlink(moved.c_str()) == 0 && rmdir(sub.c_str()) == 0, "unlink and rmdir");
    check(open((folder + "/no such file").c_str(), O_RDONLY) < 0 && errno == ENOENT,
          "a missing file fails with ENOENT");
    check(strcmp(strerror(ENOENT), "No such file or directory") == 0, "strerror words it");
    // readlink writes no terminating null. The zeroed array and the length one short of its size
    // keep the result a proper string.
    char target[256] = {};
    check(readlink("/proc/self/exe", target, sizeof target - 1) > 0 && target[0] == '/',
          "readlink of /proc/self/exe");
    char here[4096];
    check(getcwd(here, sizeof here) != nullptr && here[0] == '/', "getcwd");
}

// Wall-clock time, for measuring how long calls take; the layer offers no monotonic clock, as
// checkMoreFiles confirms. The seconds are widened first because 1,700,000,000 * 1000 doesn't fit
// in 32 bits.
long long millisecondsNow()
{
    struct timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_usec / 1000;
}

void checkMoreFiles(const std::string& folder)
{
    struct stat status;
    // /proc/self/exe is a symbolic link to a regular file, so lstat and stat must disagree about
    // it.
    check(lstat("/proc/self/exe", &status) == 0 && S_ISLNK(status.st_mode), "lstat of a link sees the link");
    check(stat("/proc/self/exe", &status) == 0 && S_ISREG(status.st_mode), "stat of a link sees its target");
    char here[4096], resolved[4096];
    // /proc/self/cwd links to the current folder, so the resolved name must equal what getcwd
    // gives, with the trailing "/./" gone too. `here` serves the next check as well.
    check(getcwd(here, sizeof here) != nullptr && realpath("/proc/self/cwd/./", resolved) != nullptr &&
              strcmp(here, resolved) == 0,
          "realpath follows a link to a folder");
    check(realpath(".", resolved) != nullptr && strcmp(here, resolved) == 0, "realpath of a relative name");
    check(realpath("/proc/self/cwd/no such file", resolved) == nullptr && errno == ENOENT,
          "realpath of a missing file fails with ENOENT");

    std::string path = folder + "/gp2x-check-lock.txt";
    unlink(path.c_str());
    // Opened for reading and writing: the bytes are read back below, and a write lock needs a
    // descriptor that can write.
    int descriptor = open(path.c_str(), O_RDWR | O_CREAT, 0600);
    // write leaves the offset at 10. pwrite then puts two bytes at position 3, and the offset must
    // still be 10.
    check(write(descriptor, "0123456789", 10) == 10 && pwrite(descriptor, "ab", 2, 3) == 2 &&
              lseek(descriptor, 0, SEEK_CUR) == 10,
          "pwrite leaves the offset alone");
    // Ten bytes and a null. "ab" over positions 3 and 4 of "0123456789" gives "012ab56789".
    char bytes[11] = {};
    check(lseek(descriptor, 0, SEEK_SET) == 0 && read(descriptor, bytes, 10) == 10 && strcmp(bytes, "012ab56789") == 0,
          "pwrite wrote at its position");
    // With l_start and l_len left at zero and SEEK_SET, the lock covers the file from its first
    // byte to its end, however long it becomes.
    struct flock whole{};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    check(fcntl(descriptor, F_SETLK, &whole) == 0, "F_SETLK takes a write lock");
    // Record locks belong to a process and a forked child does not inherit them, so the child
    // meets its parent's lock as a stranger would.
    pid_t forked = fork();
    if (forked == 0) {
        // Another process is refused the lock and told who holds it.
        int other = open(path.c_str(), O_RDWR);
        struct flock wanted{};
        wanted.l_type = F_WRLCK;
        wanted.l_whence = SEEK_SET;
        // POSIX allows either errno for a lock that is refused.
        bool refused = fcntl(other, F_SETLK, &wanted) != 0 && (errno == EAGAIN || errno == EACCES);
        struct flock asked{};
        asked.l_type = F_WRLCK;
        asked.l_whence = SEEK_SET;
        // F_GETLK overwrites `asked` with the lock in the way. newlib's l_pid is a short, so the
        // parent's id is narrowed to match: 70000 would be compared as 4464.
        bool told = fcntl(other, F_GETLK, &asked) == 0 && asked.l_type == F_WRLCK &&
                    asked.l_pid == static_cast<short>(getppid());
        // The two answers travel as bits of the exit status, 3 when both are good, because the
        // child's counters are copies. _exit leaves the copied stdio buffer unwritten, so pending
        // lines don't appear twice.
        _exit((refused ? 1 : 0) | (told ? 2 : 0));
    }
    int status2 = 0;
    waitpid(forked, &status2, 0);
    check(WIFEXITED(status2) && (WEXITSTATUS(status2) & 1) != 0, "another process is refused the lock");
    check(WIFEXITED(status2) && (WEXITSTATUS(status2) & 2) != 0, "F_GETLK names the lock and its holder");
    whole.l_type = F_UNLCK;
    check(fcntl(descriptor, F_SETLK, &whole) == 0, "F_SETLK lets it go");
    close(descriptor);
    unlink(path.c_str());

    struct timespec clock;
    check(clock_gettime(CLOCK_REALTIME, &clock) == 0 && clock.tv_sec > 1000000000, "clock_gettime gives today");
    // A failure is the expected result here, which is why the timings in this program are taken
    // with gettimeofday.
    check(clock_gettime(CLOCK_MONOTONIC, &clock) != 0 && errno == EINVAL, "no monotonic clock (EINVAL)");
    check(sysconf(_SC_OPEN_MAX) == 1024, "sysconf gives Linux's descriptor limit");
    // The lowered priority lasts for the rest of the run, and the children forked later inherit
    // it.
    check(setpriority(PRIO_PROCESS, 0, 1) == 0, "setpriority lowers this process");
}

long long microsecondsNow()
{
    struct timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_usec;
}

// Sleeps last as on Linux 2.4 at HZ = 100: whole 10 ms ticks, rounded up,
// plus one, counted from the start of the tick under way. Only their least
// is checked: a loaded machine may add to any sleep.
void checkKernelTicks()
{
    // 1 ms rounds up to one tick, plus one makes two, less the part of the current tick already
    // gone: 10 to 20 ms. Hence the floor of 10000.
    long long start = microsecondsNow();
    usleep(1000);
    check(microsecondsNow() - start >= 10000, "usleep(1000) lasts a tick and more (2.4: 10-20 ms)");
    start = microsecondsNow();
    // Sleeping for exactly what was asked would total about 10 ms. Each of the ten must cost at
    // least a whole tick, so the floor is 100 ms.
    for (int i = 0; i < 10; ++i)
        usleep(1000);
    check(microsecondsNow() - start >= 100000, "ten usleep(1000) last ten ticks and more");
    start = microsecondsNow();
    // 25 ms rounds up to three ticks, plus one is four, less the part of the first that has
    // passed: at least 30 ms.
    usleep(25000);
    check(microsecondsNow() - start >= 30000, "usleep(25000) lasts three ticks and more (2.4: 30-40 ms)");
    start = microsecondsNow();
    // The shortest sleep that is not zero, which must still be rounded up to a whole tick.
    struct timespec pause = {0, 1};
    nanosleep(&pause, nullptr);
    check(microsecondsNow() - start >= 10000, "a nanosleep of 1 ns lasts a tick and more");
    start = microsecondsNow();
    // With no descriptors poll is a plain sleep. The && makes sure the clock is read after poll
    // has returned.
    check(poll(nullptr, 0, 1) == 0 && microsecondsNow() - start >= 10000,
          "a poll timeout of 1 ms lasts a tick and more");
    start = microsecondsNow();
    // 15 ms is two ticks once rounded up, plus one is three, less the part already gone: at least
    // 20 ms.
    check(poll(nullptr, 0, 15) == 0 && microsecondsNow() - start >= 20000,
          "a poll timeout of 15 ms lasts two ticks and more (2.4: 20-30 ms)");
}

// Checks an unnamed pair first, then a socket with a name in `folder`. One thread plays both ends,
// so the steps are ordered to have data or a connection waiting before a call that would block for
// it.
void checkSockets(const std::string& folder)
{
    int pair[2] = {-1, -1};
    check(socketpair(AF_UNIX, SOCK_STREAM, 0, pair) == 0, "socketpair");
    pollfd readable = {pair[1], POLLIN, 0};
    long long before = millisecondsNow();
    int ready = poll(&readable, 1, 60);
    long long waited = millisecondsNow() - before;
    // The floor stands 10 ms, one tick, below the 60 ms asked for.
    check(ready == 0 && waited >= 50, "poll with nothing to read waits out its timeout");
    check(send(pair[0], "ping", 4, 0) == 4, "send");
    // poll rewrites `revents` at each call, so the same structure serves again. The second of
    // timeout is used up only when the bytes fail to come.
    check(poll(&readable, 1, 1000) == 1 && (readable.revents & POLLIN) != 0, "poll sees the bytes come");
    char got[8] = {};
    check(recv(pair[1], got, sizeof got, 0) == 4 && memcmp(got, "ping", 4) == 0, "recv");
    struct timeval patience = {0, 50000};
    check(setsockopt(pair[1], SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience) == 0, "setsockopt SO_RCVTIMEO");
    struct timeval had = {0, 0};
    socklen_t size = sizeof had;
    // The kernel keeps this timeout in ticks, so 50000 microseconds may come back slightly
    // changed; a tick either way is accepted.
    check(getsockopt(pair[1], SOL_SOCKET, SO_RCVTIMEO, &had, &size) == 0 && had.tv_sec == 0 &&
              had.tv_usec >= 40000 && had.tv_usec <= 60000,
          "getsockopt gives the timeout back");
    before = millisecondsNow();
    // "ping" has been read already, so the socket is empty and this recv can end only by its
    // timeout.
    bool timedOut = recv(pair[1], got, sizeof got, 0) < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    check(timedOut && millisecondsNow() - before >= 40, "recv gives up after SO_RCVTIMEO");
    // Closing the reading end is what makes the send below fail with EPIPE.
    close(pair[1]);
    // By default SIGPIPE ends the program. Setting that on purpose makes the check strict: if
    // MSG_NOSIGNAL were ignored, the run would stop here.
    _sig_func_ptr previous = signal(SIGPIPE, SIG_DFL);
    check(send(pair[0], "x", 1, MSG_NOSIGNAL) < 0 && errno == EPIPE, "MSG_NOSIGNAL: EPIPE and no SIGPIPE");
    signal(SIGPIPE, previous);
    close(pair[0]);

    std::string path = folder + "/gp2x-check.sock";
    // The name must be gone for two reasons: the first connect expects ENOENT, and bind refuses a
    // name that exists.
    unlink(path.c_str());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies the terminating null too. The folder's name must be short enough for the whole path
    // and that null to fit in sun_path.
    memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int client = socket(AF_UNIX, SOCK_STREAM, 0);
    check(client >= 0 && connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0 && errno == ENOENT,
          "connect to no socket fails with ENOENT");
    close(client);
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    check(listener >= 0 && bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              listen(listener, 4) == 0,
          "bind and listen on a named socket");
    struct stat status;
    check(lstat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode), "the socket has its name");
    client = socket(AF_UNIX, SOCK_STREAM, 0);
    // connect succeeds before anyone calls accept, because the kernel holds the connection in the
    // listener's queue. That lets a single thread be client and server.
    check(connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0, "connect");
    pollfd incoming = {listener, POLLIN, 0};
    check(poll(&incoming, 1, 1000) == 1, "poll sees the connection come");
    int served = accept(listener, nullptr, nullptr);
    check(served >= 0, "accept");
    // Client and server are the same process here, so the peer's ids must be this process's own.
    ucred peer{};
    size = sizeof peer;
    check(getsockopt(served, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
              peer.pid == getpid() && peer.uid == geteuid() && peer.gid == getgid(),
          "SO_PEERCRED names the peer's process and user");
    check(send(client, "query", 5, 0) == 5 && recv(served, got, sizeof got, 0) == 5 && memcmp(got, "query", 5) == 0,
          "bytes cross the named socket");
    close(served);
    close(client);
    close(listener);
    // Closing the listener leaves its name in the folder. connect therefore finds the socket file
    // but no listener, ECONNREFUSED instead of the ENOENT seen earlier.
    client = socket(AF_UNIX, SOCK_STREAM, 0);
    check(connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0 && errno == ECONNREFUSED,
          "connect to a socket no one listens on fails with ECONNREFUSED");
    close(client);
    unlink(path.c_str());
}

void checkProcesses()
{
    FILE* child = popen("echo from the shell; exit 4", "r");
    char line[64] = {};
    check(child != nullptr && fgets(line, sizeof line, child) != nullptr && strcmp(line, "from the shell\n") == 0,
          "popen reads a child's output");
    // If popen failed, -1 stands for the status; it does not read as a normal exit, so the check
    // below fails.
    int status = child != nullptr ? pclose(child) : -1;
    check(WIFEXITED(status) && WEXITSTATUS(status) == 4, "pclose gives its exit status");
    status = system("exit 3");
    check(WIFEXITED(status) && WEXITSTATUS(status) == 3, "system gives the exit status");
    // $$ is the shell's own process id, so the shell kills itself. newlib and Linux number SIGUSR1
    // differently (30 and 10), so the status must carry newlib's number to match.
    status = system("kill -USR1 $$");
    check(WIFSIGNALED(status) && WTERMSIG(status) == SIGUSR1, "a child killed by SIGUSR1 says SIGUSR1");
    pid_t forked = fork();
    // _exit rather than exit, so that the child does not write out its copy of the parent's stdio
    // buffer.
    if (forked == 0)
        _exit(7);
    check(forked > 0 && waitpid(forked, &status, 0) == forked && WEXITSTATUS(status) == 7, "fork and waitpid");
}

// Shared with a signal handler: volatile makes the code read it afresh, and sig_atomic_t is
// written in one piece.
volatile sig_atomic_t caught = 0;

// Keeps the number it was given, so that the check sees which signal arrived and not merely that
// one did.
void onSignal(int signal)
{
    caught = signal;
}

void checkSignals()
{
    struct sigaction action{};
    action.sa_handler = onSignal;
    check(sigaction(SIGUSR1, &action, nullptr) == 0, "sigaction");
    // raise returns only after the handler has run, so `caught` can be read at once.
    raise(SIGUSR1);
    check(caught == SIGUSR1, "a handler gets newlib's number for SIGUSR1 and returns");
    // Cleared, or the value from the first raise would look like a signal that got past the block.
    caught = 0;
    sigset_t block, previous;
    sigemptyset(&block);
    sigaddset(&block, SIGUSR1);
    check(sigprocmask(SIG_BLOCK, &block, &previous) == 0, "sigprocmask blocks");
    raise(SIGUSR1);
    // Sampled while SIGUSR1 is still blocked. Restoring the old mask on the next line delivers the
    // waiting signal before sigprocmask returns.
    bool heldBack = caught == 0;
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    check(heldBack && caught == SIGUSR1, "a blocked signal waits until unblocked");
    struct sigaction had{};
    // A null new action only asks for the current one and changes nothing.
    sigaction(SIGUSR1, nullptr, &had);
    check(had.sa_handler == onSignal, "sigaction reports the handler installed");
    signal(SIGUSR1, SIG_DFL);
}

volatile sig_atomic_t alarms = 0;

void onAlarm(int)
{
    alarms = alarms + 1;
}

// An interval timer's signal every millisecond while a read waits on a pipe
// that a child fills only 100 ms later: the read is restarted, not failed,
// and an exec'd program does not inherit the timer (its SIGALRM would end
// it).
void checkIntervalTimer()
{
    int ends[2];
    if (pipe(ends) != 0) {
        check(false, "a pipe for the timer's check");
        return;
    }
    // The handler goes in before the timer starts, since an unhandled SIGALRM ends the program.
    // The restart of the read rests on signal() installing it with that behaviour.
    signal(SIGALRM, onAlarm);
    // The interval comes first and the first expiry second, both 1000 microseconds.
    const struct itimerval often = {{0, 1000}, {0, 1000}};
    check(setitimer(ITIMER_REAL, &often, nullptr) == 0, "setitimer");
    // A forked child starts without its parent's interval timers, so the writer's pause is not cut
    // short by them.
    pid_t writer = fork();
    if (writer == 0) {
        struct timespec pause = {0, 100 * 1000 * 1000};
        nanosleep(&pause, nullptr);
        ssize_t written = write(ends[1], "x", 1);
        _exit(written == 1 ? 0 : 1);
    }
    char byte = 0;
    // Blocks for about 100 ms while the alarms come. Without the restart it would return -1 with
    // EINTR and `byte` would stay 0.
    const ssize_t got = read(ends[0], &byte, 1);
    check(got == 1 && byte == 'x', "a read the timer's signal interrupts is restarted");
    // A timer that fired once and did not repeat would leave the count at 1.
    check(alarms > 10, "the timer's signal comes again and again");
    int status = 0;
    waitpid(writer, &status, 0);
    pid_t shell = fork();
    if (shell == 0) {
        // The shell sleeps past several periods: SIGALRM would end it.
        execl("/bin/sh", "sh", "-c", "sleep 0.1", static_cast<char*>(nullptr));
        // Reached only if the shell could not be started; 127 then fails the check below.
        _exit(127);
    }
    waitpid(shell, &status, 0);
    // exec resets a caught signal to its default action, so one inherited alarm would end the
    // shell by signal and WIFEXITED would be false.
    check(WIFEXITED(status) && WEXITSTATUS(status) == 0, "an exec'd program has no interval timer");
    const struct itimerval off = {{0, 0}, {0, 0}};
    // The timer stops before the handler is removed; in the other order a late alarm would end
    // this program.
    setitimer(ITIMER_REAL, &off, nullptr);
    signal(SIGALRM, SIG_DFL);
    close(ends[0]);
    close(ends[1]);
}

// Shared by the two threads of checkThreads, with `mutex` guarding both counters. An even `turn`
// belongs to the first thread, an odd one to the other. Both wait on the one condition, so changes
// are broadcast.
struct Relay {
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t changed = PTHREAD_COND_INITIALIZER;
    int turn = 0;
    int exceptions = 0;
};

pthread_key_t ownKey;

// The second thread's half of the exchange: it moves on odd turns, throws once, then returns its
// thread-specific value for the join to compare.
void* pingPong(void* argument)
{
    Relay* relay = static_cast<Relay*>(argument);
    pthread_setspecific(ownKey, relay);
    for (int round = 0; round < 100; ++round) {
        pthread_mutex_lock(&relay->mutex);
        // Tested again after each wake-up, because a wake-up alone does not mean that the turn has
        // changed. The wait releases the mutex so the other thread can take its turn.
        while (relay->turn % 2 == 0)
            pthread_cond_wait(&relay->changed, &relay->mutex);
        ++relay->turn;
        pthread_cond_broadcast(&relay->changed);
        pthread_mutex_unlock(&relay->mutex);
    }
    // An exception thrown and caught here while the other thread sits in a
    // catch block of its own.
    try {
        throw std::runtime_error("in the thread");
    } catch (const std::exception&) {
        pthread_mutex_lock(&relay->mutex);
        relay->exceptions += 1;
        pthread_cond_broadcast(&relay->changed);
        pthread_mutex_unlock(&relay->mutex);
    }
    // Read back only after the many hand-overs above, so a value shared between the threads would
    // show up here as the first thread's.
    return pthread_getspecific(ownKey);
}

void checkThreads()
{
    Relay relay;
    pthread_key_create(&ownKey, nullptr);
    // A different value under the same key from the one pingPong stores, so that a mix-up is seen
    // in either thread.
    pthread_setspecific(ownKey, &ownKey);
    pthread_t thread;
    check(pthread_create(&thread, nullptr, pingPong, &relay) == 0, "pthread_create");
    // `turn` starts at 0, so this thread moves first. A hundred moves from each side end at 200.
    for (int round = 0; round < 100; ++round) {
        pthread_mutex_lock(&relay.mutex);
        while (relay.turn % 2 == 1)
            pthread_cond_wait(&relay.changed, &relay.mutex);
        ++relay.turn;
        pthread_cond_broadcast(&relay.changed);
        pthread_mutex_unlock(&relay.mutex);
    }
    bool rethrown = false;
    try {
        throw std::runtime_error("in the first thread");
    } catch (const std::exception& error) {
        // Hand over from inside the catch block: the other thread throws too.
        pthread_mutex_lock(&relay.mutex);
        // Waiting here keeps this thread's exception alive while the other throws and catches its
        // own. Reading error.what() afterwards shows whether the two were kept apart.
        while (relay.exceptions == 0)
            pthread_cond_wait(&relay.changed, &relay.mutex);
        pthread_mutex_unlock(&relay.mutex);
        rethrown = strcmp(error.what(), "in the first thread") == 0;
    }
    void* result = nullptr;
    check(pthread_join(thread, &result) == 0, "pthread_join");
    // The counters can be read without the mutex now, as the join has ended the other thread.
    check(relay.turn == 200, "two threads take turns through a mutex and a condition");
    check(rethrown && relay.exceptions == 1, "each thread keeps its own exception");
    check(result == &relay && pthread_getspecific(ownKey) == &ownKey, "thread-specific data stays with its thread");
    pthread_mutex_lock(&relay.mutex);
    struct timeval now;
    gettimeofday(&now, nullptr);
    // The deadline is a point in time, not a length: now plus 20 ms. From x.990 s the nanoseconds
    // come to 1,010,000,000, which the carry below turns into one second more and 10,000,000.
    struct timespec soon = {now.tv_sec, now.tv_usec * 1000 + 20 * 1000 * 1000};
    if (soon.tv_nsec >= 1000000000) {
        soon.tv_sec += 1;
        soon.tv_nsec -= 1000000000;
    }
    check(pthread_cond_timedwait(&relay.changed, &relay.mutex, &soon) == ETIMEDOUT,
          "a timed wait with no one to signal times out");
    pthread_mutex_unlock(&relay.mutex);
}

// Two threads that each wait for the other: the program says so on stderr
// and aborts, rather than handing over between them for ever. Tried in a
// child, which gets 20 seconds.
void checkWaitNoThreadCanEnd()
{
    int ends[2];
    if (pipe(ends) != 0) {
        check(false, "a pipe for the deadlock's check");
        return;
    }
    pid_t child = fork();
    if (child == 0) {
        // The child makes its end of the pipe its stderr, so that the parent can read the message
        // as well as the way the child died.
        close(ends[0]);
        dup2(ends[1], STDERR_FILENO);
        // Static, so the lambda can use it without a capture; only a lambda that captures nothing
        // converts to the plain function pointer pthread_create takes.
        static pthread_mutex_t held = PTHREAD_MUTEX_INITIALIZER;
        pthread_mutex_lock(&held);
        pthread_t other;
        pthread_create(&other, nullptr, [](void*) -> void* {
            pthread_mutex_lock(&held);
            return nullptr;
        }, nullptr);
        // Completes the circle: this thread waits for `other` to end, while `other` waits for the
        // mutex this thread holds. The _exit(0) below is reached only if the join returns, and
        // fails the check.
        pthread_join(other, nullptr);
        _exit(0);
    }
    // With the parent's copy of the writing end open, read would not report the end of the output
    // once the child has gone.
    close(ends[1]);
    std::string said;
    const long long giveUp = millisecondsNow() + 20000;
    pollfd output = {ends[0], POLLIN, 0};
    // Polls in slices of 100 ms, so that the 20-second limit is looked at even when the child
    // stays silent.
    while (millisecondsNow() < giveUp && poll(&output, 1, 100) >= 0) {
        if (output.revents == 0)
            continue;
        char bytes[256];
        ssize_t got = read(ends[0], bytes, sizeof bytes);
        // Zero is the end of the output, after the child has ended; a failed read stops the loop
        // too.
        if (got <= 0)
            break;
        said.append(bytes, static_cast<size_t>(got));
    }
    close(ends[0]);
    int status = 0;
    // A child that still runs is killed and then reaped. Its status then says SIGKILL, so the
    // SIGABRT check reports the failure.
    if (waitpid(child, &status, WNOHANG) != child) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    check(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT, "two threads waiting on each other abort the program");
    // Under qemu its own note of the signal follows.
    check(said.rfind("gp2x_system: every thread waits for another; the program cannot go on\n", 0) == 0,
          "and it says why on stderr");
}

// State for a thread that waits without a deadline. `mutex` guards `stop`, which together with
// `wake` ends that wait; `never` is not signalled, so a wait on it can end only by its deadline.
struct Sleeper {
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t wake = PTHREAD_COND_INITIALIZER;
    pthread_cond_t never = PTHREAD_COND_INITIALIZER;
    bool stop = false;
};

void* waitUntilStopped(void* argument)
{
    Sleeper* sleeper = static_cast<Sleeper*>(argument);
    pthread_mutex_lock(&sleeper->mutex);
    while (!sleeper->stop)
        pthread_cond_wait(&sleeper->wake, &sleeper->mutex);
    pthread_mutex_unlock(&sleeper->mutex);
    return nullptr;
}

// User and kernel time of the whole process, both threads together; the times of ended children
// are in other fields and left out.
long processorTicks()
{
    struct tms used;
    times(&used);
    return used.tms_utime + used.tms_stime;
}

// A timed wait while the only other thread waits without a deadline: the
// program sleeps in the kernel until the deadline instead of handing over
// between the two, so the wait costs next to no processor time.
void checkTimedWaitSleeps()
{
    // times() counts in Linux's USER_HZ.
    constexpr long kTicksPerSecond = 100;
    constexpr long kWaitMs = 300;
    Sleeper sleeper;
    pthread_t thread;
    pthread_create(&thread, nullptr, waitUntilStopped, &sleeper);
    pthread_mutex_lock(&sleeper.mutex);
    struct timeval now;
    gettimeofday(&now, nullptr);
    // Worked out in 64-bit microseconds, then split, so no carry is needed: 1000.9 s plus 300 ms
    // gives 1001 s and 200,000,000 ns.
    long long deadlineUs = static_cast<long long>(now.tv_sec) * 1000000 + now.tv_usec + kWaitMs * 1000;
    struct timespec deadline = {static_cast<time_t>(deadlineUs / 1000000), static_cast<long>(deadlineUs % 1000000) * 1000};
    const long long before = millisecondsNow();
    const long ticksBefore = processorTicks();
    // Releases the mutex while it waits, which lets the other thread in to begin its own wait.
    const int result = pthread_cond_timedwait(&sleeper.never, &sleeper.mutex, &deadline);
    // Read before the other thread is woken and joined, so that this work doesn't count against
    // the wait.
    const long ticks = processorTicks() - ticksBefore;
    const long long waited = millisecondsNow() - before;
    // The timed wait holds the mutex again even when it times out, so `stop` is changed under its
    // guard. The broadcast then lets the join below finish.
    sleeper.stop = true;
    pthread_cond_broadcast(&sleeper.wake);
    pthread_mutex_unlock(&sleeper.mutex);
    check(pthread_join(thread, nullptr) == 0 && result == ETIMEDOUT && waited >= kWaitMs - 20,
          "a timed wait beside a waiting thread times out");
    printf("     (%ld ms of processor time in a %lld ms wait)\n", ticks * 1000 / kTicksPerSecond, waited);
    // One tick is 10 ms, so nine ticks pass and ten, 100 ms, fail. Spinning for the whole wait
    // would cost about 300 ms.
    check(ticks * 1000 / kTicksPerSecond < kWaitMs / 3, "and sleeps meanwhile rather than spinning");
}

pthread_once_t onceOnly = PTHREAD_ONCE_INIT;
int onceRuns = 0;
bool onceDone = false;

// Hands over in the middle, so that the other caller comes while it runs.
void slowRoutine()
{
    // Counted on entry, while `onceDone` is set last: a caller let through too early finds the
    // count raised but the flag still false.
    ++onceRuns;
    for (int i = 0; i < 5; ++i)
        sched_yield();
    onceDone = true;
}

// Returns the flag as it stands right after pthread_once, null if the routine had not finished. It
// holds whichever of the two threads ran the routine.
void* callOnceToo(void*)
{
    pthread_once(&onceOnly, slowRoutine);
    return reinterpret_cast<void*>(onceDone ? 1 : 0);
}

void checkOnce()
{
    pthread_t thread;
    pthread_create(&thread, nullptr, callOnceToo, nullptr);
    pthread_once(&onceOnly, slowRoutine);
    void* sawDone = nullptr;
    pthread_join(thread, &sawDone);
    check(onceRuns == 1, "pthread_once runs its routine once");
    check(sawDone != nullptr, "a second caller of pthread_once returns only after the routine");
}

volatile sig_atomic_t arrivalSignals = 0;

// Counts the signal for the checks and tells the system layer of it; that note is what
// gp2xRunOthersUntilArrival answers to.
void onArrival(int)
{
    arrivalSignals = arrivalSignals + 1;
    gp2xNoteArrival();
}

// A listener that raises SIGIO when a connection comes, as the resident
// decoder's does while it decodes ahead, and a worker thread that locks a
// mutex round after round.
struct Arrivals {
    sockaddr_un address{};
    int listener = -1;
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_mutex_t wanted = PTHREAD_MUTEX_INITIALIZER;
    static constexpr int kRounds = 1000;
    static constexpr int kConnectAt = 100;
    int rounds = 0;
    // Written by the worker just before it unlocks `wanted`; -1 cannot equal a real count of
    // rounds.
    int roundsWhenUnlocked = -1;
    int errorAfterGivingWay = 0;

    // Leaves the connection in the listener's queue, where no one accepts it. The check makes two,
    // within the backlog of 4.
    void connectOnce()
    {
        int client = socket(AF_UNIX, SOCK_STREAM, 0);
        if (connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            printf("     (the connection failed: %s)\n", strerror(errno));
        close(client);
    }
};

// Connects at round kConnectAt, holding `wanted` from then until round
// kConnectAt + 10; its errno, set before the lock at which it gives way,
// must be its own again after.
void* lockRoundAfterRound(void* argument)
{
    Arrivals* arrivals = static_cast<Arrivals*>(argument);
    for (int round = 0; round < Arrivals::kRounds; ++round) {
        if (round == Arrivals::kConnectAt) {
            // Taken before the connection is made, so the first thread finds `wanted` locked as
            // soon as it is given control.
            pthread_mutex_lock(&arrivals->wanted);
            arrivals->connectOnce();
            errno = EDOM;
        }
        pthread_mutex_lock(&arrivals->mutex);
        // Copied straight after the lock, before another call could change errno.
        if (round == Arrivals::kConnectAt)
            arrivals->errorAfterGivingWay = errno;
        // Holds the rounds completed. While the worker gives way at the lock of round 100 it still
        // reads 100, the value checkArrivals expects.
        arrivals->rounds = round + 1;
        pthread_mutex_unlock(&arrivals->mutex);
        // At round 110 the count is 111. It is noted before the unlock, so if the first thread
        // takes over at that unlock it must read the same number.
        if (round == Arrivals::kConnectAt + 10) {
            arrivals->roundsWhenUnlocked = arrivals->rounds;
            pthread_mutex_unlock(&arrivals->wanted);
        }
    }
    return nullptr;
}

void checkArrivals(const std::string& folder)
{
    Arrivals arrivals;
    std::string path = folder + "/gp2x-check-arrivals.sock";
    unlink(path.c_str());
    arrivals.address.sun_family = AF_UNIX;
    memcpy(arrivals.address.sun_path, path.c_str(), path.size() + 1);
    arrivals.listener = socket(AF_UNIX, SOCK_STREAM, 0);
    bool listening = arrivals.listener >= 0 &&
                     bind(arrivals.listener, reinterpret_cast<sockaddr*>(&arrivals.address), sizeof arrivals.address) == 0 &&
                     listen(arrivals.listener, 4) == 0;
    // Installed before FASYNC is set, because an unhandled SIGIO would end the program.
    signal(SIGIO, onArrival);
    // Kept so that FASYNC can be taken off again at the end.
    int flags = fcntl(arrivals.listener, F_GETFL);
    check(listening && fcntl(arrivals.listener, F_SETOWN, getpid()) == 0 &&
              fcntl(arrivals.listener, F_GETOWN) == getpid(),
          "F_SETOWN makes this process the listener's owner");
    check(flags >= 0 && fcntl(arrivals.listener, F_SETFL, flags | FASYNC) == 0 &&
              (fcntl(arrivals.listener, F_GETFL) & FASYNC) != 0,
          "F_SETFL sets FASYNC");
    // Made by this thread itself, so the arrival is noted before anything waits for it.
    arrivals.connectOnce();
    check(arrivalSignals == 1, "a connection to a listener with FASYNC raises SIGIO");
    // The first call uses up the noted arrival. The second finds none and no other thread to run,
    // so it returns 0 instead of waiting.
    check(gp2xRunOthersUntilArrival() == 1 && gp2xRunOthersUntilArrival() == 0,
          "an arrival noted before is taken at once, and only once");

    pthread_t worker;
    pthread_create(&worker, nullptr, lockRoundAfterRound, &arrivals);
    // Set after pthread_create, which might change errno itself. It is read back right after the
    // call below, during which the worker sets its own to EDOM.
    errno = ERANGE;
    int first = gp2xRunOthersUntilArrival();
    int errorAfter = errno;
    // Read without the mutex: this relies on the worker standing still at its lock while this
    // thread runs. The exact comparison with kConnectAt tests just that.
    int roundsAtArrival = arrivals.rounds;
    check(first == 1 && roundsAtArrival == Arrivals::kConnectAt && arrivalSignals == 2,
          "the other thread gives way to the first at its next lock once a connection arrives");
    check(errorAfter == ERANGE, "the first thread's errno is its own after the other's");
    // The worker holds `wanted`: its unlock hands it to this thread at once.
    pthread_mutex_lock(&arrivals.wanted);
    int roundsWhenHandedOver = arrivals.rounds;
    pthread_mutex_unlock(&arrivals.wanted);
    check(roundsWhenHandedOver == arrivals.roundsWhenUnlocked,
          "a mutex the first thread waits for is handed to it at the other's unlock");
    // No further connection comes, so the worker runs its remaining rounds to 1000 and the call
    // returns 0.
    int second = gp2xRunOthersUntilArrival();
    check(second == 0 && arrivals.rounds == Arrivals::kRounds,
          "then it runs the other to its end, and returns once none can go on");
    check(arrivals.errorAfterGivingWay == EDOM, "the other thread's errno is its own after giving way");
    check(pthread_join(worker, nullptr) == 0, "and the other thread is joined");
    // FASYNC goes off before the default action comes back, so no SIGIO can end the program in
    // between.
    fcntl(arrivals.listener, F_SETFL, flags);
    signal(SIGIO, SIG_DFL);
    close(arrivals.listener);
    unlink(path.c_str());
}

// Uses link as the example of a call the layer does not provide. ENOSYS, not the ENOENT a missing
// "a" would give, shows that the call was refused as such.
void checkUnavailable()
{
    // Said on stderr; the check sees only the result.
    check(link("a", "b") < 0 && errno == ENOSYS, "what the layer lacks fails with ENOSYS");
}

} // namespace

int main(int argc, char** argv)
{
    std::string folder = argc > 1 ? argv[1] : ".";
    checkStartUp(argc, argv);
    // Has to follow checkStartUp: once the peak is near the ceiling, that function's 4 MiB block
    // could no longer raise it.
    checkHeapCeiling();
    checkFiles(folder);
    checkMoreFiles(folder);
    checkKernelTicks();
    checkSockets(folder);
    checkProcesses();
    checkSignals();
    checkIntervalTimer();
    checkThreads();
    checkWaitNoThreadCanEnd();
    checkTimedWaitSleeps();
    checkOnce();
    checkArrivals(folder);
    checkUnavailable();
    printf("%d passed, %d failed\n", passed, failed);
    // Any failed check makes the exit status 1, so a script can judge the run without reading its
    // lines.
    return failed == 0 ? 0 : 1;
}
