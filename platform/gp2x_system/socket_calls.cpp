// Local sockets and poll() for the device, made of Linux 2.4's socketcall()
// and poll(). Their values and records are Linux's own (include/sys/socket.h,
// include/poll.h), so they pass unchanged; only the timeouts, whose
// struct timeval newlib gives a 64-bit time_t, are translated.

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>

#include "platform/gp2x_system/system_call.h"

// These records reach the kernel as they are, so their sizes must match: 2 + 108 bytes for
// sockaddr_un, three 4-byte ids for ucred, 4 + 2 + 2 for pollfd.
static_assert(sizeof(sockaddr_un) == 110, "Linux's struct sockaddr_un");
static_assert(sizeof(ucred) == 12, "Linux's struct ucred");
static_assert(sizeof(pollfd) == 8, "Linux's struct pollfd");

namespace {

// Two 32-bit longs, 8 bytes in all; newlib's timeval is larger because of its 64-bit seconds.
struct KernelTimeval {
    long seconds;
    long microseconds;
};

long pointer(const void* p)
{
    return reinterpret_cast<long>(p);
}

// All socket operations share one system call, which takes the operation's number and the address
// of an array with its arguments. For listen(3, 5) the array holds 3 and 5. It lives on this stack
// frame, which is enough because the kernel reads it during the call.
template <int call, typename... Arguments>
long socketCall(Arguments... arguments)
{
    long words[] = {static_cast<long>(arguments)...};
    return libraryResult(GP2X_CALL(socketcall, call, pointer(words)));
}

// The level counts as well: option numbers are reused by other levels, where they mean something
// else.
bool isTimeout(int level, int option)
{
    return level == SOL_SOCKET && (option == SO_RCVTIMEO || option == SO_SNDTIMEO);
}

} // namespace

extern "C" {

int socket(int domain, int type, int protocol)
{
    return static_cast<int>(socketCall<GP2X_SOCKET_socket>(domain, type, protocol));
}

int socketpair(int domain, int type, int protocol, int descriptors[2])
{
    // The kernel writes both connected descriptors into the caller's array.
    return static_cast<int>(socketCall<GP2X_SOCKET_socketpair>(domain, type, protocol, pointer(descriptors)));
}

int bind(int descriptor, const struct sockaddr* address, socklen_t size)
{
    return static_cast<int>(socketCall<GP2X_SOCKET_bind>(descriptor, pointer(address), size));
}

int connect(int descriptor, const struct sockaddr* address, socklen_t size)
{
    return static_cast<int>(socketCall<GP2X_SOCKET_connect>(descriptor, pointer(address), size));
}

int listen(int descriptor, int backlog)
{
    return static_cast<int>(socketCall<GP2X_SOCKET_listen>(descriptor, backlog));
}

int accept(int descriptor, struct sockaddr* address, socklen_t* size)
{
    // The size is read and written: the room at address going in, the length of the peer's address
    // coming out. Both pointers may be null if the peer does not matter.
    return static_cast<int>(socketCall<GP2X_SOCKET_accept>(descriptor, pointer(address), pointer(size)));
}

ssize_t send(int descriptor, const void* bytes, size_t count, int flags)
{
    // May take fewer bytes than asked; the caller must send the remainder itself.
    return static_cast<ssize_t>(socketCall<GP2X_SOCKET_send>(descriptor, pointer(bytes), count, flags));
}

ssize_t recv(int descriptor, void* bytes, size_t count, int flags)
{
    // A result of 0 on a stream socket means the peer has finished sending.
    return static_cast<ssize_t>(socketCall<GP2X_SOCKET_recv>(descriptor, pointer(bytes), count, flags));
}

int shutdown(int descriptor, int how)
{
    return static_cast<int>(socketCall<GP2X_SOCKET_shutdown>(descriptor, how));
}

int setsockopt(int descriptor, int level, int option, const void* value, socklen_t size)
{
    if (isTimeout(level, option)) {
        // Measured against newlib's struct, since that is what is read from value next.
        if (size < sizeof(timeval)) {
            errno = EINVAL;
            return -1;
        }
        const timeval* wanted = static_cast<const timeval*>(value);
        KernelTimeval kernel = {static_cast<long>(wanted->tv_sec), static_cast<long>(wanted->tv_usec)};
        // The size passed is that of the kernel's record, not the caller's.
        return static_cast<int>(
            socketCall<GP2X_SOCKET_setsockopt>(descriptor, level, option, pointer(&kernel), sizeof kernel));
    }
    return static_cast<int>(socketCall<GP2X_SOCKET_setsockopt>(descriptor, level, option, pointer(value), size));
}

int getsockopt(int descriptor, int level, int option, void* value, socklen_t* size)
{
    if (isTimeout(level, option)) {
        // Checked before the call, so a buffer too small for newlib's struct is never written to.
        if (size == nullptr || *size < sizeof(timeval)) {
            errno = EINVAL;
            return -1;
        }
        // The kernel answers into a local record; value and size change only after success.
        KernelTimeval kernel = {0, 0};
        socklen_t kernelSize = sizeof kernel;
        if (socketCall<GP2X_SOCKET_getsockopt>(descriptor, level, option, pointer(&kernel), pointer(&kernelSize)) < 0)
            return -1;
        timeval* got = static_cast<timeval*>(value);
        got->tv_sec = kernel.seconds;
        got->tv_usec = kernel.microseconds;
        *size = sizeof(timeval);
        return 0;
    }
    return static_cast<int>(
        socketCall<GP2X_SOCKET_getsockopt>(descriptor, level, option, pointer(value), pointer(size)));
}

int poll(struct pollfd* descriptors, nfds_t count, int milliseconds)
{
    // A negative time waits without limit and 0 returns at once. The result counts the descriptors
    // with events, 0 if the time ran out.
    return static_cast<int>(libraryResult(GP2X_CALL(poll, pointer(descriptors), count, milliseconds)));
}

} // extern "C"
