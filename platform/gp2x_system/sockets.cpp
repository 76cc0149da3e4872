// Local sockets and poll() for the device, made of Linux 2.4's socketcall()
// and poll(). Their values and records are Linux's own (include/sys/socket.h,
// include/poll.h), so they pass unchanged; only the timeouts, whose
// struct timeval newlib gives a 64-bit time_t, are translated.

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>

#include "platform/gp2x_system/kernel_records.h"
#include "platform/gp2x_system/kernel_timeouts.h"
#include "platform/gp2x_system/system_call.h"

// The family's 2 bytes and the path's 108, with no padding: callers' structs reach the kernel as
// they are, so a changed layout has to stop the build.
static_assert(sizeof(sockaddr_un) == 110, "Linux's struct sockaddr_un");
static_assert(sizeof(ucred) == 12, "Linux's struct ucred");
static_assert(sizeof(pollfd) == 8, "Linux's struct pollfd");

namespace {

// The operation's arguments go to socketcall() as an array of words.
template <int call, typename... Arguments>
int socketCall(Arguments... arguments)
{
    // The words must stand in the order of the C function's parameters. The array need only live
    // until the call returns, as the kernel reads it during the call.
    const long words[] = {callWord(arguments)...};
    return GP2X_LIBRARY_CALL(socketcall, call, words);
}

// Option numbers mean something only within their level, so both must match; 20 at another level
// passes through untranslated.
bool isTimeout(int level, int option)
{
    return level == SOL_SOCKET && (option == SO_RCVTIMEO || option == SO_SNDTIMEO);
}

} // namespace

extern "C" {

int socket(int domain, int type, int protocol)
{
    return socketCall<GP2X_SOCKET_socket>(domain, type, protocol);
}

int socketpair(int domain, int type, int protocol, int descriptors[2])
{
    // The array parameter is a pointer here, so the kernel writes both descriptors straight into
    // the caller's array.
    return socketCall<GP2X_SOCKET_socketpair>(domain, type, protocol, descriptors);
}

int bind(int descriptor, const struct sockaddr* address, socklen_t size)
{
    return socketCall<GP2X_SOCKET_bind>(descriptor, address, size);
}

int connect(int descriptor, const struct sockaddr* address, socklen_t size)
{
    return socketCall<GP2X_SOCKET_connect>(descriptor, address, size);
}

int listen(int descriptor, int backlog)
{
    return socketCall<GP2X_SOCKET_listen>(descriptor, backlog);
}

int accept(int descriptor, struct sockaddr* address, socklen_t* size)
{
    return socketCall<GP2X_SOCKET_accept>(descriptor, address, size);
}

ssize_t send(int descriptor, const void* bytes, size_t count, int flags)
{
    return socketCall<GP2X_SOCKET_send>(descriptor, bytes, count, flags);
}

ssize_t recv(int descriptor, void* bytes, size_t count, int flags)
{
    return socketCall<GP2X_SOCKET_recv>(descriptor, bytes, count, flags);
}

int shutdown(int descriptor, int how)
{
    return socketCall<GP2X_SOCKET_shutdown>(descriptor, how);
}

int setsockopt(int descriptor, int level, int option, const void* value, socklen_t size)
{
    if (isTimeout(level, option)) {
        // newlib's record is larger than the kernel's 8 bytes; a shorter value would be read past
        // its end below.
        if (size < sizeof(timeval)) {
            errno = EINVAL;
            return -1;
        }
        const timeval* wanted = static_cast<const timeval*>(value);
        // Passed as it is, the 64-bit seconds would be taken for the kernel's seconds and
        // microseconds both.
        KernelTimeval kernel = kernelTimeval(*wanted);
        return socketCall<GP2X_SOCKET_setsockopt>(descriptor, level, option, &kernel, sizeof kernel);
    }
    return socketCall<GP2X_SOCKET_setsockopt>(descriptor, level, option, value, size);
}

int getsockopt(int descriptor, int level, int option, void* value, socklen_t* size)
{
    if (isTimeout(level, option)) {
        if (size == nullptr || *size < sizeof(timeval)) {
            errno = EINVAL;
            return -1;
        }
        KernelTimeval kernel = {0, 0};
        // The kernel is told the size of its own record, while the caller's *size stays as it was
        // unless the call succeeds.
        socklen_t kernelSize = sizeof kernel;
        if (socketCall<GP2X_SOCKET_getsockopt>(descriptor, level, option, &kernel, &kernelSize) < 0)
            return -1;
        *static_cast<timeval*>(value) = newlibTimeval(kernel);
        *size = sizeof(timeval);
        return 0;
    }
    return socketCall<GP2X_SOCKET_getsockopt>(descriptor, level, option, value, size);
}

// The timeout goes to microseconds in 64 bits, since an int would overflow past about 35 minutes,
// and back rounded up, so that the wait is not cut short. 5 ms stays 5 where gp2xKernelTimeout()
// returns its argument; with ticks, at 23200 on the clock, the wait ends at 40000, and the 16800
// left become 17 ms.
int poll(struct pollfd* descriptors, nfds_t count, int milliseconds)
{
    // A negative timeout waits for ever, 0 not at all: neither is rounded.
    if (milliseconds > 0)
        milliseconds = static_cast<int>((gp2xKernelTimeout(int64_t{milliseconds} * 1000) + 999) / 1000);
    return GP2X_LIBRARY_CALL(poll, descriptors, count, milliseconds);
}

} // extern "C"
