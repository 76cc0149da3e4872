// What travels between the renderer and its resident decoder: the request as
// its wire record and back, the records' bytes, the sockets' names and the
// peer check.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "protocol/decoder_link.h"
#include "protocol/render_request.h"

namespace {

// Holds the link between renderer and resident decoder to its fixed form, at the level of fields,
// bytes, names and credentials. A RenderRequest goes through toWire with the reader's pid and
// start time and must come back equal from fromWire; the next test pins the same record word by
// word. The remaining tests build socket addresses in both forms and ask peerIsThisUser about real
// descriptors. The last one needs root, as it forks a child that becomes another user and connects
// back.
TEST(DecoderLink, TheWireRecordCarriesEveryFieldOfTheRequest)
{
    // Every field away from its default, and at the ends of its range.
    const RenderRequest cases[] = {
        RenderRequest{2, 3, true, 320, 240, 17, 255, ""},
        RenderRequest{65535, kMaxRendererSubsample, true, 65535, 65535, 65535, 65535, ""},
        RenderRequest{7, 1, false, 0, 0, 0, 0, ""},
        // The decoder refuses these; they still arrive as they were sent.
        RenderRequest{-1, 0, true, 0x7fffffff, -240, -3, -4, ""},
        RenderRequest::forView("", 48, 12, 2550, 3300, 320, 240, 5, 35),
    };
    // Runs from zero to the extremes: the largest positive 32-bit pid, and a start time with its
    // top bit set, which would turn negative if it passed through a signed 64-bit type.
    const struct {
        int32_t pid;
        uint64_t start;
    } readers[] = {{0, 0}, {4242, 1234567}, {0x7fffffff, 0xfedcba9876543210ull}};
    for (const RenderRequest& request : cases) {
        for (const auto& reader : readers) {
            SCOPED_TRACE(request.commandLine() + " for reader " + std::to_string(reader.pid));
            DecoderLink::Query query = DecoderLink::toWire(request, reader.pid, reader.start);
            EXPECT_EQ(query.magic, DecoderLink::kMagic);
            EXPECT_EQ(query.readerPid, reader.pid);
            EXPECT_EQ(query.readerStart, reader.start);
            EXPECT_EQ(query.unused, 0u);
            EXPECT_TRUE(DecoderLink::fromWire(query) == request);
        }
    }
    // The path goes by the socket's name: the record has no room for it.
    RenderRequest named{1, 1, true, 10, 10, 0, 0, "book.djvu"};
    EXPECT_EQ(DecoderLink::fromWire(DecoderLink::toWire(named, 0, 0)).path, "");
}

// Each little-endian 32-bit word of the record, in order: the layout every
// renderer and decoder so far has spoken.
TEST(DecoderLink, TheRecordsBytesStayAsTheyAre)
{
    // The first byte of the number 1 is 1 only where the lowest byte is stored first.
    const uint32_t one = 1;
    if (*reinterpret_cast<const unsigned char*>(&one) != 1)
        GTEST_SKIP() << "the words below are little-endian";
    DecoderLink::Query query =
        DecoderLink::toWire(RenderRequest{2, 3, true, 320, 240, 17, 255, "x"}, 4242, 0x0000000500000006ull);
    // The 64-bit start time appears as its low word 6 and then its high word 5. The zero before it
    // is the unused field, which puts the start time at byte 40, a multiple of eight. The path "x"
    // leaves no trace.
    const uint32_t queryWords[] = {0x444a3332, 2, 3, 1, 320, 240, 17, 255, 4242, 0, 6, 5};
    // Fatal, because memcmp below reads as many bytes as the expected words take.
    ASSERT_EQ(sizeof query, sizeof queryWords);
    EXPECT_EQ(memcmp(&query, queryWords, sizeof queryWords), 0);

    DecoderLink::Answer answer;
    answer.outcome = DecoderLink::kRows;
    // 320 x 240 pixels at three bytes each.
    answer.byteCount = 230400;
    const uint32_t answerWords[] = {0x444a3332, 0, 230400, 0};
    ASSERT_EQ(sizeof answer, sizeof answerWords);
    EXPECT_EQ(memcmp(&answer, answerWords, sizeof answerWords), 0);
    // An answer whose outcome nobody has set says fallback, so it cannot pass for one that brings
    // rows.
    EXPECT_EQ(DecoderLink::Answer().outcome, DecoderLink::kFallback);
}

TEST(DecoderLink, SocketsAreNamedInTheirFolderAsAFileOrAnAbstractName)
{
    EXPECT_EQ(DecoderLink::socketPath("/run/user/1000/djvu320", "v1-0123"), "/run/user/1000/djvu320/v1-0123.sock");
    EXPECT_EQ(DecoderLink::lockPath("/run/user/1000/djvu320", "v1-0123"), "/run/user/1000/djvu320/v1-0123.lock");

    const std::string name = "/tmp/d/v1-0123.sock";
    for (bool abstract : {false, true}) {
        SCOPED_TRACE(abstract ? "abstract" : "file");
        // Left uninitialised, so the zeros checked after the name must have been written by
        // socketAddress itself.
        sockaddr_un address;
        socklen_t size = 0;
        ASSERT_TRUE(DecoderLink::socketAddress("/tmp/d", "v1-0123", abstract, address, size));
        EXPECT_EQ(address.sun_family, AF_UNIX);
        // The size is that of the whole structure in both forms. Linux counts every byte within
        // that size as part of an abstract name, trailing zeros included, so both ends have to use
        // the same size to meet.
        EXPECT_EQ(size, sizeof address);
        // An abstract name starts with a zero byte, which moves the text along by one.
        size_t at = abstract ? 1 : 0;
        EXPECT_EQ(address.sun_path[0], abstract ? '\0' : '/');
        EXPECT_EQ(std::string(address.sun_path + at, name.size()), name);
        // Zeros after the name, all the way.
        for (size_t i = at + name.size(); i < sizeof address.sun_path; ++i)
            ASSERT_EQ(address.sun_path[i], '\0') << i;
    }

    // A name that leaves no room for its zero byte does not fit.
    sockaddr_un address;
    socklen_t size = 0;
    // Makes the path exactly as long as sun_path: with 108 bytes there, the key is 100 letters
    // beside the 8 of "/f/.sock". One letter less leaves a byte free, for the closing zero of a
    // file name or the leading zero of an abstract one.
    std::string key(sizeof address.sun_path - std::string("/f/.sock").size(), 'k');
    EXPECT_FALSE(DecoderLink::socketAddress("/f", key, false, address, size));
    EXPECT_FALSE(DecoderLink::socketAddress("/f", key, true, address, size));
    key.pop_back();
    EXPECT_TRUE(DecoderLink::socketAddress("/f", key, false, address, size));
    EXPECT_TRUE(DecoderLink::socketAddress("/f", key, true, address, size));
}

TEST(DecoderLink, ThePeerCheckKnowsThisUserAndNothingButASocket)
{
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    ucred peer = {};
    EXPECT_TRUE(DecoderLink::peerIsThisUser(pair[0], peer));
    // Both ends of the pair were made by this process, so the peer is the process itself.
    EXPECT_EQ(peer.pid, getpid());
    EXPECT_EQ(peer.uid, geteuid());
    close(pair[0]);
    close(pair[1]);

    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    // `peer` still holds this user's credentials from the check above, so the refusal must come
    // from the failed query and not from what the structure contains.
    EXPECT_FALSE(DecoderLink::peerIsThisUser(pipeEnds[0], peer));
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    EXPECT_FALSE(DecoderLink::peerIsThisUser(-1, peer));
}

TEST(DecoderLink, ThePeerCheckRefusesAnotherUser)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "becoming another user needs root";
    constexpr uid_t kNobody = 65534;
    sockaddr_un address;
    socklen_t size = 0;
    // The pid keeps two runs at the same time from binding the same name.
    std::string key = "peer-check-" + std::to_string(getpid());
    // An abstract name leaves no file behind, and no folder's permissions can keep the other user
    // from connecting.
    ASSERT_TRUE(DecoderLink::socketAddress("/djvu320-test", key, true, address, size));
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), size), 0);
    // Listening starts before the fork, so the child cannot connect too early.
    ASSERT_EQ(listen(listener, 1), 0);
    pid_t child = fork();
    if (child == 0) {
        // The user id goes last: once it is given up, the process may no longer change its groups.
        // The child leaves by _exit, with a code for each step that failed, so it never runs on
        // into the test program.
        if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
            _exit(10);
        int link = socket(AF_UNIX, SOCK_STREAM, 0);
        if (connect(link, reinterpret_cast<const sockaddr*>(&address), size) != 0)
            _exit(11);
        // The listener's end is root's: not this user's.
        ucred listenerPeer;
        bool refused = !DecoderLink::peerIsThisUser(link, listenerPeer);
        char byte = 0;
        // Waits until the parent closes its end, which keeps the child alive while it is being
        // checked. What the read returns does not matter.
        if (read(link, &byte, 1) < 0) {
        }
        _exit(refused ? 0 : 12);
    }
    ASSERT_GT(child, 0);
    int served = accept(listener, nullptr, nullptr);
    ASSERT_GE(served, 0);
    ucred peer = {};
    EXPECT_FALSE(DecoderLink::peerIsThisUser(served, peer));
    // The credentials are filled in even when the peer is refused.
    EXPECT_EQ(peer.uid, kNobody);
    EXPECT_EQ(peer.pid, child);
    // Closing this end releases the child from its read, so it has to come before waitpid, or both
    // processes would wait for each other.
    close(served);
    close(listener);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
