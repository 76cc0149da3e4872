#pragma once

// How the resident decoder hears of a connection while the library works.
// On the device the library's threads are cooperative: they run only while
// the decoder waits for them, never while it waits in poll(), so a page is
// decoded ahead by handing the processor to them until the listener raises
// SIGIO for an arriving connection. Elsewhere the threads run by themselves
// and the listener raises no signal. One source of each is linked
// (arrival_handoff_gp2x.cpp, arrival_handoff_host.cpp).
struct ArrivalHandoff {
    // True where the library's threads run only when handed the processor.
    static bool cooperativeThreads();

    // Turns the listener's SIGIO for arriving connections on or off, the
    // signal noting `mark` for the instruction counter when `marks`; false
    // where it cannot (always, off the device).
    bool signal(int listener, bool on, int mark, bool marks);

    // With the signal on: lets the library's threads run until a connection
    // arrives (true) or none of them can go on (false).
    static bool runLibraryUntilArrival(int listener);

private:
    // The listener's file flags, once it raises SIGIO.
    int listenerFlags_ = -1;
};
