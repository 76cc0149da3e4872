#include "tools/arrival_handoff.h"

#include <poll.h>

// The library's threads run by themselves here: the decoder's poll() sees
// every arrival, and no signal is raised.

bool ArrivalHandoff::cooperativeThreads()
{
    return false;
}

bool ArrivalHandoff::signal(int, bool, int, bool)
{
    return false;
}

bool ArrivalHandoff::runLibraryUntilArrival(int listener)
{
    pollfd incoming = {listener, POLLIN, 0};
    return poll(&incoming, 1, 0) > 0;
}
