#include "tools/ahead_worker.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <new>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "protocol/decoder_link.h"

AheadWorker::~AheadWorker()
{
    release();
}

bool AheadWorker::start(const Work& work, size_t workBytes, size_t bytes, const Render& render,
                        const std::vector<int>& descriptors)
{
    release();
    // The records come back by a pipe rather than shared memory: nothing
    // is mapped near the heap, which the emulator's brk may grow over.
    try {
        records_.resize(bytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    int ends[2];
    if (pipe(ends) != 0)
        return false;
    DecoderLink::keepFromChildren(ends[0]);
    DecoderLink::keepFromChildren(ends[1]);
    pid_t child = fork();
    if (child < 0) {
        close(ends[0]);
        close(ends[1]);
        return false;
    }
    if (child == 0) {
        close(ends[0]);
        // Connections and the listener are the decoder's alone: a reader
        // must see its connection end when the decoder closes it.
        for (int descriptor : descriptors)
            close(descriptor);
        // Stopped and left behind by a decoder that was killed, it ends
        // with the hang-up the kernel sends such a group.
        signal(SIGHUP, SIG_DFL);
        setpriority(PRIO_PROCESS, 0, 19);
        unsigned char* drawn = new (std::nothrow) unsigned char[workBytes < bytes ? bytes : workBytes];
        const unsigned char* at = drawn;
        size_t left = drawn != nullptr && render(drawn) ? bytes : 0;
        while (left > 0) {
            ssize_t sent = write(ends[1], at, left);
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent <= 0)
                break;
            at += sent;
            left -= static_cast<size_t>(sent);
        }
        // Ended without the exit path: nothing of the decoder's is the
        // worker's to flush or release, and under an instruction counter a
        // normal exit would report the worker as a program of its own.
        kill(getpid(), SIGKILL);
        _exit(0);
    }
    close(ends[1]);
    int flags = fcntl(ends[0], F_GETFL);
    if (flags >= 0)
        fcntl(ends[0], F_SETFL, flags | O_NONBLOCK);
    process_ = child;
    pipe_ = ends[0];
    bytes_ = bytes;
    received_ = 0;
    work_ = work;
    paused_ = false;
    return true;
}

bool AheadWorker::receive()
{
    if (pipe_ < 0)
        return true;
    for (;;) {
        ssize_t got = read(pipe_, records_.data() + received_, bytes_ - received_);
        if (got > 0) {
            received_ += static_cast<size_t>(got);
            if (received_ < bytes_)
                continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && errno == EAGAIN)
            return false;
        // All of it, or the pipe's end: the worker is done either way.
        end();
        return true;
    }
}

void AheadWorker::release()
{
    end();
    // A buffer moved away holds nothing: a new one for the next region.
    records_ = RecordBuffer();
    bytes_ = received_ = 0;
}

void AheadWorker::pause()
{
    if (process_ > 0 && !paused_ && kill(process_, SIGSTOP) == 0)
        paused_ = true;
}

void AheadWorker::resume()
{
    if (process_ > 0 && paused_ && kill(process_, SIGCONT) == 0)
        paused_ = false;
}

void AheadWorker::end()
{
    if (process_ > 0) {
        // A stopped worker takes a SIGKILL too, and its end comes at once.
        kill(process_, SIGKILL);
        int status = 0;
        while (waitpid(process_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    process_ = -1;
    paused_ = false;
    if (pipe_ >= 0)
        close(pipe_);
    pipe_ = -1;
}
