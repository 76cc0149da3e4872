#include "tools/decoder_client.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "protocol/decoder_link.h"
#include "protocol/document_identity.h"
#include "tools/reader_process.h"
#include "tools/resident_decoder.h"

namespace {

// Starting attempts: another renderer's decoder may be starting at the same time.
constexpr int kStartAttempts = 3;
// After a decoder could not start (a full or broken socket folder, no
// process to spare), renderers decode by themselves this long before they
// try again: what made the start fail seldom passes within a press or two,
// and each attempt costs a redraw two forks, while a folder put right is
// used again within a few pages.
constexpr long kStartBackOffSeconds = 10;
// Says when the folder's last start failed: by its modification time while
// it holds a byte; empty once a decoder has started since. It is made by a
// decoder that starts, so it is there when a full folder has no room for a
// new file.
constexpr const char* kFailedStartMark = "start-failed";

std::string failedStartMark(const std::string& folder)
{
    return folder + "/" + kFailedStartMark;
}

// Only where decoders have a folder: abstract names (the GP2X) have none.
bool startFailedRecently(const std::string& folder)
{
    if (DecoderLink::kAbstractNames)
        return false;
    struct stat mark;
    if (lstat(failedStartMark(folder).c_str(), &mark) != 0 || !S_ISREG(mark.st_mode) || mark.st_size == 0)
        return false;
    long long age = static_cast<long long>(time(nullptr)) - static_cast<long long>(mark.st_mtime);
    return age >= 0 && age < kStartBackOffSeconds;
}

void noteStart(const std::string& folder, bool failed)
{
    if (DecoderLink::kAbstractNames)
        return;
    int file = open(failedStartMark(folder).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
    if (file < 0)
        return;
    if (failed && write(file, "\n", 1) < 0) {
    }
    close(file);
}

// A decoder found stopped (SIGSTOP, a tracer) this long in a row is ended
// and the renderer decodes by itself; one that runs has the whole deadline,
// which an honest decode on the device may need.
constexpr int kStoppedMilliseconds = 500;
// How often a waiting renderer looks whether its decoder runs.
constexpr int kRunningLookMilliseconds = 50;

// Receives `count` bytes from the decoder `decoder` by `deadline` while it
// runs; `stopped` says whether it was given up on for being stopped.
bool receiveWhileRunning(int link, void* bytes, size_t count, long long deadline, int decoder, bool& stopped)
{
    auto* at = static_cast<unsigned char*>(bytes);
    size_t received = 0;
    long long stoppedSince = -1;
    while (received < count) {
        long long now = DecoderLink::now();
        if (now >= deadline)
            return false;
        long long slice = std::min(deadline, now + kRunningLookMilliseconds);
        received += DecoderLink::receiveUpTo(link, at + received, count - received, slice);
        if (received == count)
            return true;
        now = DecoderLink::now();
        if (now < slice)
            return false; // ended or failed
        if (!ReaderProcess::stopped(decoder)) {
            stoppedSince = -1;
        } else if (stoppedSince < 0) {
            stoppedSince = now;
        } else if (now - stoppedSince >= kStoppedMilliseconds) {
            stopped = true;
            return false;
        }
    }
    return true;
}

// A decoder that holds its lock listens within moments; after this long
// without, it counts as one that failed to start.
constexpr int kHolderListenMilliseconds = 1000;
constexpr int kConnectRetryMilliseconds = 10;

// Without waiting: a decoder whose queue is full (it has stopped taking
// connections) refuses at once with EAGAIN instead of holding the renderer.
int connectTo(const sockaddr_un& address, socklen_t size, int& error)
{
    int descriptor = socket(AF_UNIX, SOCK_STREAM, 0);
    if (descriptor < 0) {
        error = errno;
        return -1;
    }
    DecoderLink::keepFromChildren(descriptor);
    int flags = fcntl(descriptor, F_GETFL);
    if (flags >= 0)
        fcntl(descriptor, F_SETFL, flags | O_NONBLOCK);
    if (connect(descriptor, reinterpret_cast<const sockaddr*>(&address), size) == 0)
        return descriptor;
    error = errno;
    close(descriptor);
    return -1;
}

// A decoder that has not answered by the deadline (stopped, stuck in a
// decode, or wedged) is ended, so the next renderer starts a fresh one
// instead of queueing behind it. It is this user's own process: its
// socket's peer credentials said so.
void endStuckDecoder(const ucred& decoder)
{
    if (decoder.pid > 0 && decoder.uid == geteuid())
        kill(decoder.pid, SIGKILL);
}

// The process holding the lock at `lockPath`: 0 when none holds it, -1
// when it cannot be told.
int lockHolder(const std::string& lockPath)
{
    int lock = open(lockPath.c_str(), O_RDONLY | O_NOFOLLOW);
    if (lock < 0)
        return errno == ENOENT ? 0 : -1;
    struct stat status;
    struct flock whole;
    memset(&whole, 0, sizeof whole);
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    int holder = -1;
    if (fstat(lock, &status) == 0 && status.st_uid == geteuid() && fcntl(lock, F_GETLK, &whole) == 0)
        holder = whole.l_type == F_UNLCK ? 0 : whole.l_pid;
    close(lock);
    return holder;
}

// Ends the decoder holding the lock at `lockPath` when it runs as this
// user, and waits until `by` for its lock to go. False when another user's
// process holds it, or it is still held.
bool endDecoderHoldingLock(const std::string& lockPath, long long by = -1)
{
    int holder = lockHolder(lockPath);
    if (holder <= 0)
        return holder == 0;
    if (ReaderProcess::userOf(holder) != static_cast<long>(geteuid()))
        return false;
    endStuckDecoder(ucred{holder, geteuid(), 0});
    while (lockHolder(lockPath) == holder && DecoderLink::now() < by)
        usleep(kConnectRetryMilliseconds * 1000);
    return lockHolder(lockPath) == 0;
}

} // namespace

bool DecoderClient::fetch(const RenderRequest& request, const char* toolPath, RecordBuffer& records)
{
    if (!settings.enabled) {
        why = "turned off";
        return false;
    }
    if (request.hasWindow && request.byteCount() > kMaxResidentWindowBytes) {
        why = "a window larger than the decoder answers";
        return false;
    }
    // Connecting, starting a decoder, sending and receiving share one bound.
    long long deadline = DecoderLink::now() + settings.answerMilliseconds;
    struct stat document;
    if (stat(request.path.c_str(), &document) != 0 || !S_ISREG(document.st_mode)) {
        why = "no such document";
        return false;
    }
    // An abstract name needs no folder. A folder of the shared place that
    // another user made first keeps nobody's decoder off: one of this
    // user's beside it serves instead.
    if (!DecoderLink::kAbstractNames && !preparePrivateFolder(settings.folder, why)) {
        struct stat made;
        if (!settings.folderInSharedPlace || lstat(settings.folder.c_str(), &made) != 0 ||
            !privateFolderBeside(settings.folder, why))
            return false;
    }
    std::string key = documentKey(document, request.path);
    sockaddr_un address;
    socklen_t addressSize = 0;
    if (!DecoderLink::socketAddress(settings.folder, key, DecoderLink::kAbstractNames, address, addressSize)) {
        why = "the socket's path is too long";
        return false;
    }

    // A decoder must be able to tell when its reader has gone.
    ReaderProcess reader = ReaderProcess::ofThisProcess();
    if (reader.pid <= 0) {
        why = "no reader to watch";
        return false;
    }
    int error = 0;
    int link = connectTo(address, addressSize, error);
    for (int attempt = 0; link < 0 && attempt < kStartAttempts; ++attempt) {
        if (error == EAGAIN) {
            endDecoderHoldingLock(DecoderLink::lockPath(settings.folder, key));
            why = "the decoder takes no more requests";
            return false;
        }
        if (error != ENOENT && error != ECONNREFUSED) {
            why = std::string("cannot reach the decoder: ") + strerror(error);
            return false;
        }
        if (startFailedRecently(settings.folder)) {
            why = "a decoder failed to start moments ago";
            return false;
        }
        ResidentDecoder::Setup setup;
        setup.documentPath = request.path;
        setup.identity = document;
        setup.key = key;
        setup.reader = reader;
        setup.settings = settings;
        setup.toolPath = toolPath;
        ResidentDecoder::Started started = ResidentDecoder::start(setup, deadline);
        if (started == ResidentDecoder::Started::kFailed) {
            noteStart(settings.folder, true);
            why = "no decoder started";
            return false;
        }
        if (started == ResidentDecoder::Started::kListening)
            noteStart(settings.folder, false);
        link = connectTo(address, addressSize, error);
        // The lock's holder listens within moments of taking it; one that
        // does not is a failed start: ended when it is this user's own (and
        // the next attempt starts a decoder), else left and backed off from.
        if (link < 0 && started == ResidentDecoder::Started::kGaveWay && !DecoderLink::kAbstractNames) {
            // A decoder that was ending lets its lock go: then the next
            // attempt starts one at once.
            std::string lockPath = DecoderLink::lockPath(settings.folder, key);
            long long listenBy = std::min(deadline, DecoderLink::now() + kHolderListenMilliseconds);
            while (link < 0 && (error == ENOENT || error == ECONNREFUSED) && DecoderLink::now() < listenBy &&
                   lockHolder(lockPath) != 0) {
                usleep(kConnectRetryMilliseconds * 1000);
                link = connectTo(address, addressSize, error);
            }
            if (link < 0 && (error == ENOENT || error == ECONNREFUSED) &&
                !endDecoderHoldingLock(lockPath, std::min(deadline, DecoderLink::now() + kHolderListenMilliseconds))) {
                noteStart(settings.folder, true);
                why = "no decoder started";
                return false;
            }
        }
    }
    if (link < 0) {
        why = "no decoder started";
        return false;
    }

    ucred peer;
    if (!DecoderLink::peerIsThisUser(link, peer)) {
        close(link);
        why = "the decoder's socket belongs to another user";
        return false;
    }
    DecoderLink::Query query = DecoderLink::toWire(request, reader.pid, reader.startTime);
    DecoderLink::Answer answer;
    // The request fits the socket's buffer: its sending never waits.
    bool stopped = false;
    bool answered = DecoderLink::sendAll(link, &query, sizeof query, deadline) &&
                    receiveWhileRunning(link, &answer, sizeof answer, deadline, peer.pid, stopped) &&
                    answer.magic == DecoderLink::kMagic;
    bool complete = false;
    if (answered && answer.outcome == DecoderLink::kRows && answer.byteCount <= kMaxResidentWindowBytes &&
        (!request.hasWindow || answer.byteCount == request.byteCount())) {
        records.resize(answer.byteCount);
        complete = receiveWhileRunning(link, records.data(), records.size, deadline, peer.pid, stopped);
    }
    close(link);
    if (complete)
        return true;
    if (answered && answer.outcome == DecoderLink::kFallback) {
        why = "the decoder leaves this request to the renderer";
    } else if (stopped) {
        endStuckDecoder(peer);
        why = "the decoder is stopped";
    } else if (DecoderLink::now() >= deadline) {
        endStuckDecoder(peer);
        why = "the decoder did not answer in time";
    } else {
        why = "the decoder ended mid-request";
    }
    return false;
}

void DecoderClient::trace(const std::string& outcome) const
{
    if (settings.tracePath.empty())
        return;
    // Never through a link, and only into a regular file of this user's
    // own; without waiting, so a FIFO or device in its place cannot hold the
    // renderer in open().
    int file = open(settings.tracePath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (file < 0)
        return;
    struct stat status;
    if (fstat(file, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == geteuid()) {
        std::string line = outcome + "\n";
        if (write(file, line.data(), line.size()) < 0) {
        }
    }
    close(file);
}
