/*
 * Takes a whole-file POSIX write lock without waiting, then checks that the path still names the
 * locked file, starting over if not, three tries at most. The lock belongs to the process: a
 * forked child does not inherit it, and closing any descriptor of the file drops it.
 */
#include "tools/decoder_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "protocol/decoder_link.h"

DecoderLock::Taken DecoderLock::take(const std::string& path)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        descriptor_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
        if (descriptor_ < 0)
            return Taken::kFailed;
        DecoderLink::keepFromChildren(descriptor_);
        struct flock whole;
        memset(&whole, 0, sizeof whole);
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        if (fcntl(descriptor_, F_SETLK, &whole) != 0) {
            // Read before close(), which may change errno; POSIX allows either value for a lock
            // held elsewhere.
            bool held = errno == EACCES || errno == EAGAIN;
            close(descriptor_);
            descriptor_ = -1;
            return held ? Taken::kHeldByAnother : Taken::kFailed;
        }
        // An ending decoder removes its lock file while it holds it; a lock
        // taken on the removed file is no lock.
        struct stat held, named;
        if (fstat(descriptor_, &held) == 0 && lstat(path.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
            held.st_dev == named.st_dev) {
            std::string pid = std::to_string(getpid()) + "\n";
            // Emptied first, so a shorter pid leaves no old digits: 678 over 12345 would leave a
            // stray 5 line.
            if (ftruncate(descriptor_, 0) != 0 || pwrite(descriptor_, pid.data(), pid.size(), 0) < 0) {
            }
            return Taken::kHeld;
        }
        close(descriptor_);
        descriptor_ = -1;
    }
    return Taken::kFailed;
}
