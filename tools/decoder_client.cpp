#include "tools/decoder_client.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "tools/decoder_link.h"
#include "tools/resident_decoder.h"

namespace {

// Starting attempts: another renderer's decoder may be starting at the same time.
constexpr int kStartAttempts = 3;
constexpr int kRetryMicroseconds = 20000;

int connectTo(const sockaddr_un& address, socklen_t size, int& error)
{
    int descriptor = socket(AF_UNIX, SOCK_STREAM, 0);
    if (descriptor < 0) {
        error = errno;
        return -1;
    }
    DecoderLink::keepFromChildren(descriptor);
    if (connect(descriptor, reinterpret_cast<const sockaddr*>(&address), size) == 0)
        return descriptor;
    error = errno;
    close(descriptor);
    return -1;
}

} // namespace

bool DecoderClient::fetch(const RenderRequest& request, const char* toolPath, std::vector<unsigned char>& records)
{
    if (!settings.enabled) {
        why = "turned off";
        return false;
    }
    if (request.hasWindow && request.byteCount() > kMaxResidentWindowBytes) {
        why = "a window larger than the decoder answers";
        return false;
    }
    struct stat document;
    if (stat(request.path.c_str(), &document) != 0 || !S_ISREG(document.st_mode)) {
        why = "no such document";
        return false;
    }
    // An abstract name needs no folder.
    if (!DecoderLink::kAbstractNames && !preparePrivateFolder(settings.folder, why))
        return false;
    std::string key = documentKey(document);
    sockaddr_un address;
    socklen_t addressSize = 0;
    if (!DecoderLink::socketAddress(settings.folder, key, DecoderLink::kAbstractNames, address, addressSize)) {
        why = "the socket's path is too long";
        return false;
    }

    long long deadline = DecoderLink::now() + settings.answerMilliseconds;
    // A decoder must be able to tell when its reader has gone.
    ReaderProcess reader = ReaderProcess::ofThisProcess();
    if (reader.pid <= 0) {
        why = "no reader to watch";
        return false;
    }
    int error = 0;
    int link = connectTo(address, addressSize, error);
    for (int attempt = 0; link < 0 && attempt < kStartAttempts; ++attempt) {
        if (error != ENOENT && error != ECONNREFUSED) {
            why = std::string("cannot reach the decoder: ") + strerror(error);
            return false;
        }
        ResidentDecoder::Setup setup;
        setup.documentPath = request.path;
        setup.identity = document;
        setup.key = key;
        setup.reader = reader;
        setup.settings = settings;
        setup.toolPath = toolPath;
        if (!ResidentDecoder::start(setup))
            usleep(kRetryMicroseconds);
        link = connectTo(address, addressSize, error);
    }
    if (link < 0) {
        why = "no decoder started";
        return false;
    }

    ucred peer;
    socklen_t size = sizeof peer;
    if (getsockopt(link, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != geteuid()) {
        close(link);
        why = "the decoder's socket belongs to another user";
        return false;
    }
    DecoderLink::Query query;
    query.page = request.page;
    query.subsample = request.subsample;
    query.hasWindow = request.hasWindow;
    query.width = request.width;
    query.height = request.height;
    query.x = request.x;
    query.y = request.y;
    query.readerPid = reader.pid;
    query.readerStart = reader.startTime;
    DecoderLink::Answer answer;
    bool answered = DecoderLink::sendAll(link, &query, sizeof query) && DecoderLink::receiveAll(link, &answer, sizeof answer, deadline) &&
                    answer.magic == DecoderLink::kMagic;
    bool complete = false;
    if (answered && answer.outcome == DecoderLink::kRows && answer.byteCount <= kMaxResidentWindowBytes &&
        (!request.hasWindow || answer.byteCount == request.byteCount())) {
        records.resize(answer.byteCount);
        complete = DecoderLink::receiveAll(link, records.data(), records.size(), deadline);
    }
    close(link);
    if (complete)
        return true;
    if (answered && answer.outcome == DecoderLink::kFallback)
        why = "the decoder leaves this request to the renderer";
    else if (DecoderLink::now() >= deadline)
        why = "the decoder did not answer in time";
    else
        why = "the decoder ended mid-request";
    return false;
}

void DecoderClient::trace(const std::string& outcome) const
{
    if (settings.tracePath.empty())
        return;
    int file = open(settings.tracePath.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0600);
    if (file < 0)
        return;
    std::string line = outcome + "\n";
    if (write(file, line.data(), line.size()) < 0) {
    }
    close(file);
}
