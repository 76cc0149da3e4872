#include "tools/arrival_handoff.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include "tools/decoder_marks.h"

namespace {

bool arrivalMarks = false;
// Which arrival the signal marks: during a decode ahead or a strip of rows.
volatile sig_atomic_t arrivalMark = DecoderMarks::kArrival;

// SIGIO from the listener: a connection came while the library works.
void onArrival(int)
{
    int saved = errno;
    gp2xNoteArrival();
    DecoderMarks::note(arrivalMarks, arrivalMark);
    errno = saved;
}

} // namespace

bool ArrivalHandoff::cooperativeThreads()
{
    return true;
}

bool ArrivalHandoff::signal(int listener, bool on, int mark, bool marks)
{
    arrivalMark = mark;
    if (listenerFlags_ < 0) {
        arrivalMarks = marks;
        ::signal(SIGIO, onArrival);
        listenerFlags_ = fcntl(listener, F_GETFL);
        if (listenerFlags_ < 0 || fcntl(listener, F_SETOWN, getpid()) != 0) {
            listenerFlags_ = -1;
            return false;
        }
    }
    return fcntl(listener, F_SETFL, on ? listenerFlags_ | FASYNC : listenerFlags_) == 0;
}

bool ArrivalHandoff::runLibraryUntilArrival(int listener)
{
    // A connection that came before the signal was on is seen by the poll.
    pollfd incoming = {listener, POLLIN, 0};
    return poll(&incoming, 1, 0) > 0 || gp2xRunOthersUntilArrival() != 0;
}
