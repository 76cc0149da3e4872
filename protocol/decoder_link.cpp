#include "protocol/decoder_link.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

DecoderLink::Query DecoderLink::toWire(const RenderRequest& request, int32_t readerPid, uint64_t readerStart)
{
    Query query;
    query.page = request.page;
    query.subsample = request.subsample;
    query.hasWindow = request.hasWindow ? 1 : 0;
    query.width = request.width;
    query.height = request.height;
    query.x = request.x;
    query.y = request.y;
    query.readerPid = readerPid;
    query.readerStart = readerStart;
    return query;
}

RenderRequest DecoderLink::fromWire(const Query& query)
{
    return RenderRequest{query.page, query.subsample, query.hasWindow != 0, query.width,
                         query.height, query.x,       query.y,              ""};
}

std::string DecoderLink::socketPath(const std::string& folder, const std::string& key)
{
    return folder + "/" + key + ".sock";
}

std::string DecoderLink::lockPath(const std::string& folder, const std::string& key)
{
    return folder + "/" + key + ".lock";
}

bool DecoderLink::socketAddress(const std::string& folder, const std::string& key, bool abstract, sockaddr_un& address,
                                socklen_t& size)
{
    std::string name = socketPath(folder, key);
    memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // Both need a zero byte: the file's name after it, the abstract one before.
    if (name.size() + 1 > sizeof address.sun_path)
        return false;
    memcpy(address.sun_path + (abstract ? 1 : 0), name.data(), name.size());
    // An abstract name is every byte given. All of them: then qemu's
    // emulation adds no byte of its own to the name either.
    size = sizeof address;
    return true;
}

bool DecoderLink::peerIsThisUser(int descriptor, ucred& peer)
{
    socklen_t size = sizeof peer;
    return getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid();
}

long long DecoderLink::now()
{
    timespec clock;
    if (clock_gettime(CLOCK_MONOTONIC, &clock) == 0)
        return static_cast<long long>(clock.tv_sec) * 1000 + clock.tv_nsec / 1000000;
    // Linux 2.4 has no monotonic clock.
    timeval day;
    gettimeofday(&day, nullptr);
    return static_cast<long long>(day.tv_sec) * 1000 + day.tv_usec / 1000;
}

namespace {

// Waits until `descriptor` is ready for `events` or `deadline` has passed
// (negative: no bound). False on the deadline or a failure.
bool waitFor(int descriptor, short events, long long deadline)
{
    for (;;) {
        int wait = -1;
        if (deadline >= 0) {
            long long left = deadline - DecoderLink::now();
            if (left <= 0)
                return false;
            wait = static_cast<int>(left);
        }
        pollfd ready = {descriptor, events, 0};
        int count = poll(&ready, 1, wait);
        if (count < 0 && errno == EINTR)
            continue;
        return count > 0;
    }
}

} // namespace

// read and write rather than recv and send: the same loops serve the
// decoder's ready pipe, which is no socket.
bool DecoderLink::receiveAll(int descriptor, void* bytes, size_t count, long long deadline)
{
    return receiveUpTo(descriptor, bytes, count, deadline) == count;
}

size_t DecoderLink::receiveUpTo(int descriptor, void* bytes, size_t count, long long deadline)
{
    auto* at = static_cast<unsigned char*>(bytes);
    size_t received = 0;
    while (received < count) {
        if (!waitFor(descriptor, POLLIN, deadline))
            break;
        ssize_t got = read(descriptor, at + received, count - received);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            break;
        received += static_cast<size_t>(got);
    }
    return received;
}

bool DecoderLink::sendAll(int descriptor, const void* bytes, size_t count, long long deadline)
{
    auto* at = static_cast<const unsigned char*>(bytes);
    while (count > 0) {
        if (!waitFor(descriptor, POLLOUT, deadline))
            return false;
        ssize_t sent = send(descriptor, at, count, MSG_NOSIGNAL);
        if (sent < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (sent <= 0)
            return false;
        at += sent;
        count -= static_cast<size_t>(sent);
    }
    return true;
}

void DecoderLink::keepFromChildren(int descriptor)
{
    fcntl(descriptor, F_SETFD, FD_CLOEXEC);
}
