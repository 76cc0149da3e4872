#include "tools/resident_decoder.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "protocol/document_identity.h"
#include "protocol/render_request.h"
#include "tools/decoder_lock.h"
#include "tools/decoder_marks.h"

namespace {

// The decoder looks for ended readers this often.
constexpr int kReaderCheckMilliseconds = 500;
// While the library decodes ahead, the decoder looks this often whether it is done.
constexpr int kAheadPollMilliseconds = 10;
// A connected renderer has this long to send its request, and to take the
// answer. Requests are read from every connection at once, so one that
// sends nothing, or half a request, delays no other.
constexpr int kQueryMilliseconds = 1000;
constexpr int kAnswerSendMilliseconds = 5000;
// Connections whose requests are still coming, at most; more wait in the listener's queue.
constexpr size_t kMaxPendingConnections = 64;

// Standard streams on /dev/null and every other inherited descriptor
// closed, so the decoder holds no pipe of the reader's open. The
// instruction counter writes its marks to a descriptor of its own, which
// stays open while marks are wanted.
void detachDescriptors(int keep, bool marks)
{
    int nothing = open("/dev/null", O_RDWR);
    if (nothing >= 0) {
        dup2(nothing, STDIN_FILENO);
        dup2(nothing, STDOUT_FILENO);
        dup2(nothing, STDERR_FILENO);
        if (nothing > STDERR_FILENO)
            close(nothing);
    }
    if (marks)
        return;
    long limit = sysconf(_SC_OPEN_MAX);
    if (limit < 0 || limit > 4096)
        limit = 4096;
    for (int descriptor = 3; descriptor < limit; ++descriptor)
        if (descriptor != keep)
            close(descriptor);
}

} // namespace

// What the ready pipe carries: one byte, or its end when the decoder failed.
constexpr char kReadyListening = 'r';
constexpr char kReadyGaveWay = 'g';

ResidentDecoder::Started ResidentDecoder::start(const Setup& setup, long long deadline)
{
    int ready[2];
    if (pipe(ready) != 0)
        return Started::kFailed;
    DecoderLink::keepFromChildren(ready[0]);
    DecoderLink::keepFromChildren(ready[1]);
    pid_t first = fork();
    if (first < 0) {
        close(ready[0]);
        close(ready[1]);
        return Started::kFailed;
    }
    if (first == 0) {
        close(ready[0]);
        setsid();
        pid_t second = fork();
        if (second == 0) {
            ResidentDecoder decoder(setup);
            decoder.runDetached(ready[1]);
        }
        _exit(0);
    }
    close(ready[1]);
    int status = 0;
    while (waitpid(first, &status, 0) < 0 && errno == EINTR) {
    }
    char byte = 0;
    bool told = DecoderLink::receiveAll(ready[0], &byte, 1, deadline);
    close(ready[0]);
    if (told && byte == kReadyListening)
        return Started::kListening;
    if (told && byte == kReadyGaveWay)
        return Started::kGaveWay;
    return Started::kFailed;
}

ResidentDecoder::ResidentDecoder(const Setup& setup)
    : setup_(setup),
      socketPath_(DecoderLink::socketPath(setup.settings.folder, setup.key)),
      lockPath_(DecoderLink::lockPath(setup.settings.folder, setup.key))
{
}

void ResidentDecoder::runDetached(int readyDescriptor)
{
    detachDescriptors(readyDescriptor, setup_.settings.marks);
    signal(SIGPIPE, SIG_IGN);
    signal(SIGHUP, SIG_IGN);
    signal(SIGINT, SIG_IGN);
    // Relative names would stop meaning the document once the folder changes.
    char absolute[PATH_MAX];
    if (realpath(setup_.documentPath.c_str(), absolute) == nullptr)
        _exit(0);
    setup_.documentPath = absolute;
    if (chdir("/") != 0)
        _exit(0);
    DecoderLock::Taken locked = DecoderLink::kAbstractNames ? DecoderLock::Taken::kHeld : lock_.take(lockPath_);
    if (locked == DecoderLock::Taken::kHeldByAnother && write(readyDescriptor, &kReadyGaveWay, 1) != 1) {
    }
    if (locked != DecoderLock::Taken::kHeld)
        _exit(0);
    if (!listen()) {
        // An abstract name already bound is another decoder's lock.
        bool taken = DecoderLink::kAbstractNames && errno == EADDRINUSE;
        if (taken && write(readyDescriptor, &kReadyGaveWay, 1) != 1) {
        }
        // Holding the lock, its file is this decoder's to remove.
        if (!DecoderLink::kAbstractNames)
            unlink(lockPath_.c_str());
        _exit(0);
    }
    if (write(readyDescriptor, &kReadyListening, 1) != 1) {
    }
    close(readyDescriptor);
    open();
    loop();
}

bool ResidentDecoder::listen()
{
    bool abstract = DecoderLink::kAbstractNames;
    if (!DecoderLink::socketAddress(setup_.settings.folder, setup_.key, abstract, address_, addressSize_))
        return false;
    listener_ = socket(AF_UNIX, SOCK_STREAM, 0);
    if (listener_ < 0)
        return false;
    DecoderLink::keepFromChildren(listener_);
    if (!abstract)
        unlink(socketPath_.c_str());
    // A name another decoder holds fails here: that one serves the document.
    if (bind(listener_, reinterpret_cast<const sockaddr*>(&address_), addressSize_) != 0 ||
        ::listen(listener_, 16) != 0)
        return false;
    struct stat bound;
    if (!abstract && lstat(socketPath_.c_str(), &bound) == 0)
        socketInode_ = bound.st_ino;
    return true;
}

void ResidentDecoder::open()
{
    PageCache::shareOneHeap();
    readers_.push_back(setup_.reader);
    lastRequest_ = DecoderLink::now();
    lastReaderCheck_ = lastRequest_;
    session_ = std::make_unique<LibrarySession>(setup_.toolPath);
    rows_ = std::make_unique<WindowRows>();
    std::string reason;
    if (!session_->open(setup_.documentPath.c_str(), reason))
        return;
    // The document must still be the one the renderer named the decoder for.
    struct stat now;
    if (stat(setup_.documentPath.c_str(), &now) != 0 || !sameDocument(now, setup_.identity))
        return;
    cache_ = std::make_unique<PageCache>(*session_);
}

void ResidentDecoder::loop()
{
    for (;;) {
        session_->handleMessages(false);
        if (cache_)
            cache_->settle();
        long long now = DecoderLink::now();
        if (now - lastReaderCheck_ >= kReaderCheckMilliseconds) {
            lastReaderCheck_ = now;
            if (readersGone() || documentReplaced())
                finish();
        }
        // A pause in the reading keeps the page held: by default only the
        // readers' end ends the decoder.
        if (setup_.settings.idleSeconds > 0 &&
            now - lastRequest_ >= static_cast<long long>(setup_.settings.idleSeconds) * 1000)
            finish();
        ahead_.startWhenDue(now, cache_ != nullptr);
        // A strip at a time, looking for a request in between.
        if (ahead_.working())
            ahead_.step(aheadParts());
        if (cache_) {
            ahead_.startRegion(aheadParts());
            if (pending_.empty())
                worker_.resume();
        }
        long long wait = ahead_.limitWait(lastReaderCheck_ + kReaderCheckMilliseconds - now, now);
        if (cache_ && cache_->decodingAhead())
            wait = std::min<long long>(wait, kAheadPollMilliseconds);
        for (const Pending& coming : pending_)
            wait = std::min(wait, coming.deadline - now);
        // Only the listener's arrivals give way to the library's thread: a
        // request still coming is read first.
        if (ArrivalHandoff::cooperativeThreads() && cache_ && cache_->decodingAhead() && pending_.empty()) {
            WorkAhead::decodeUntilRequest(*session_, aheadParts());
            wait = 0;
        }
        std::vector<pollfd> watched;
        bool room = pending_.size() < kMaxPendingConnections;
        if (room)
            watched.push_back(pollfd{listener_, POLLIN, 0});
        for (const Pending& coming : pending_)
            watched.push_back(pollfd{coming.client, POLLIN, 0});
        int worker = worker_.descriptor();
        if (worker >= 0)
            watched.push_back(pollfd{worker, POLLIN, 0});
        int ready = poll(watched.data(), watched.size(), static_cast<int>(std::max<long long>(wait, 0)));
        if (ready < 0)
            continue;
        if (worker >= 0 && (watched.back().revents & (POLLIN | POLLHUP | POLLERR)) != 0)
            ahead_.regionEnded(aheadParts());
        readPending();
        if (room && (watched[0].revents & POLLIN) != 0)
            admit();
    }
}

void ResidentDecoder::admit()
{
    int client = accept(listener_, nullptr, nullptr);
    if (client < 0)
        return;
    DecoderLink::keepFromChildren(client);
    ucred peer;
    if (!DecoderLink::peerIsThisUser(client, peer)) {
        close(client);
        return;
    }
    // A request never waits for the region under way.
    if (worker_.busy() && !worker_.paused()) {
        DecoderMarks::note(setup_.settings.marks, DecoderMarks::kArrivalDuringRows);
        worker_.pause();
    }
    DecoderMarks::note(setup_.settings.marks, DecoderMarks::kRequestStart);
    int flags = fcntl(client, F_GETFL);
    if (flags >= 0)
        fcntl(client, F_SETFL, flags | O_NONBLOCK);
    Pending coming;
    coming.client = client;
    coming.deadline = DecoderLink::now() + kQueryMilliseconds;
    pending_.push_back(coming);
    // A renderer sends its request with its connection: mostly it is here.
    readPending();
}

// Reads what has come of each request without waiting; serves the ones
// complete and drops the ones ended, malformed or late.
void ResidentDecoder::readPending()
{
    for (size_t at = 0; at < pending_.size();) {
        Pending& coming = pending_[at];
        auto* bytes = reinterpret_cast<unsigned char*>(&coming.query);
        ssize_t got = 0;
        while (coming.received < sizeof coming.query &&
               (got = read(coming.client, bytes + coming.received, sizeof coming.query - coming.received)) > 0)
            coming.received += static_cast<size_t>(got);
        bool complete = coming.received == sizeof coming.query;
        bool waiting = !complete && got < 0 && (errno == EAGAIN || errno == EINTR) &&
                       DecoderLink::now() < coming.deadline;
        if (waiting) {
            ++at;
            continue;
        }
        Pending taken = coming;
        pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(at));
        if (complete && taken.query.magic == DecoderLink::kMagic)
            serve(taken.client, taken.query);
        close(taken.client);
    }
}

void ResidentDecoder::finish()
{
    worker_.release();
    // An abstract name goes with the process.
    if (DecoderLink::kAbstractNames)
        _exit(0);
    struct stat named;
    if (lstat(socketPath_.c_str(), &named) == 0 && named.st_ino == socketInode_)
        unlink(socketPath_.c_str());
    unlink(lockPath_.c_str());
    // No destructors: the library's threads may still be winding down.
    _exit(0);
}

// Renderers name decoders by the document's identity: once the file at the
// path is another, no renderer will ask this decoder again.
bool ResidentDecoder::documentReplaced() const
{
    struct stat now;
    return stat(setup_.documentPath.c_str(), &now) != 0 || !sameDocument(now, setup_.identity);
}

WorkAhead::Parts ResidentDecoder::aheadParts()
{
    std::vector<int> sockets = {listener_};
    for (const Pending& coming : pending_)
        sockets.push_back(coming.client);
    return WorkAhead::Parts{kept_, *cache_, *rows_, arrivals_, worker_, listener_, sockets, setup_.settings.marks};
}

bool ResidentDecoder::readersGone()
{
    readers_.erase(std::remove_if(readers_.begin(), readers_.end(),
                                  [](const ReaderProcess& reader) { return !reader.alive(); }),
                   readers_.end());
    return readers_.empty();
}

void ResidentDecoder::serve(int client, const DecoderLink::Query& query)
{
    ReaderProcess reader = ReaderProcess::running(query.readerPid, query.readerStart);
    bool known = false;
    for (const ReaderProcess& r : readers_)
        known = known || (r.pid == reader.pid && r.startTime == reader.startTime);
    if (!known && reader.alive())
        readers_.push_back(reader);
    if (setup_.settings.stallMilliseconds > 0)
        usleep(static_cast<useconds_t>(setup_.settings.stallMilliseconds) * 1000);

    DecoderLink::Answer answer;
    bool rows = this->answer(DecoderLink::fromWire(query));
    answer.outcome = rows ? DecoderLink::kRows : DecoderLink::kFallback;
    answer.byteCount = rows ? records_.size : 0;
    long long sendDeadline = DecoderLink::now() + kAnswerSendMilliseconds;
    if (DecoderLink::sendAll(client, &answer, sizeof answer, sendDeadline) && rows)
        DecoderLink::sendAll(client, records_.data(), records_.size, sendDeadline);
    if (cache_)
        cache_->keepWithinBudget();
    DecoderMarks::note(setup_.settings.marks, DecoderMarks::kRequestEnd);
    DecoderMarks::noteHeapPeak(setup_.settings.marks);
    lastRequest_ = DecoderLink::now();
    if (cache_)
        ahead_.requestServed(lastRequest_, setup_.settings.aheadMilliseconds, aheadParts());
}

// Only windows the in-process renderer would draw without a complaint are
// answered here; for anything else the renderer decodes itself, so its
// messages and statuses stay its own.
bool ResidentDecoder::answer(const RenderRequest& request)
{
    if (!cache_ || request.page < 1 || request.page > cache_->pageCount() || request.subsample < 1 ||
        request.subsample > kMaxRendererSubsample)
        return false;
    // A page to decode gets the memory of the regions held, and the
    // worker's: it matters more than they do.
    if (cache_->decoded(request.page) == nullptr) {
        worker_.release();
        kept_.releaseRegions();
    }
    PageCache::HeldPage* held = cache_->pageFor(request.page);
    if (held == nullptr)
        return false;
    int fullWidth = ddjvu_page_get_width(held->page);
    int fullHeight = ddjvu_page_get_height(held->page);
    PixelRect window{request.x, request.y, request.width, request.height};
    if (!request.hasWindow)
        window = PixelRect{0, 0, fullWidth / request.subsample, fullHeight / request.subsample};
    // Checked before any product, whose 32 bits on the device would wrap.
    if (window.width <= 0 || window.height <= 0 || window.width > kMaxWindowCoordinate ||
        window.height > kMaxWindowCoordinate || window.x < 0 || window.x > kMaxWindowCoordinate || window.y < 0 ||
        window.y > kMaxWindowCoordinate)
        return false;
    uint64_t bytes = WindowRows::pitch(window.width) * static_cast<uint64_t>(window.height);
    if (bytes > kMaxResidentWindowBytes)
        return false;
    records_.resize(bytes);
    KeptRows::View view{request.page,           request.subsample, fullWidth / request.subsample,
                        fullHeight / request.subsample, cache_->textOnly(request.page), fullWidth, fullHeight};
    KeptRows::Render render = WorkAhead::renderer(*rows_, *held);
    if (KeptRows::fits(view, window))
        kept_.serve(view, window, render, records_.data());
    else {
        render(request.subsample, window, records_.data());
        kept_.shownUnkept();
    }
    cache_->noteShown(request.page);
    return true;
}
