// POSIX threads for Linux 2.4, which has neither futexes nor a way to give
// each thread its own TLS: every thread runs on the program's one kernel
// thread and hands over only where it waits (a contended mutex, a condition,
// a join, a yield). What a thread computes between two waits is never
// interrupted by another thread, so a mutex is a plain word and a condition
// a counter of signals that its waiters watch. When every thread waits and
// none can end another's wait, the program says so and aborts; when the only
// way on is a timed wait's deadline, it sleeps in the kernel until then.
// The first thread can also run the others until an arrival is noted (from a
// signal handler): they then give way to it at their next lock, and a mutex
// it waits for is handed to it at its unlock, so it is served first.

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <sched.h>
#include <sys/time.h>
#include <unistd.h>

#include "platform/gp2x_system/system_call.h"

extern "C" {
// Registers a call must preserve, in the order start.S saves them.
struct Gp2xContext {
    unsigned long r4to11[8];
    void* sp;
    void* lr;
};
void gp2xSwitchContext(Gp2xContext* from, const Gp2xContext* to);
void gp2xThreadEntry();
void* __cxa_get_globals() noexcept;
}

namespace {

constexpr int kMaxThreads = 64;
constexpr int kMaxKeys = 32;
constexpr size_t kDefaultStack = 256 * 1024;
// C++'s record of caught and uncaught exceptions (ARM EABI: three words),
// one per thread.
constexpr size_t kExceptionWords = 3;
constexpr int64_t kNoDeadline = INT64_MAX;

struct Thread {
    bool used = false;
    bool finished = false;
    bool detached = false;
    void* (*start)(void*) = nullptr;
    void* argument = nullptr;
    void* result = nullptr;
    void* stack = nullptr;
    Gp2xContext context{};
    unsigned long exceptions[kExceptionWords]{};
    // newlib keeps one errno for the program: each thread's is kept here
    // while another runs.
    int error = 0;
    const void* keys[kMaxKeys]{};
    // In waitFor(), found waiting when `runs` was checkedAt, until the
    // deadline (in microseconds) if it has one.
    bool waiting = false;
    uint64_t checkedAt = 0;
    int64_t deadline = kNoDeadline;
    // The mutex it waits for in pthread_mutex_lock, if any.
    const pthread_mutex_t* wantedMutex = nullptr;
};

// Slot 0 is the program's first thread; a thread's id is its slot + 1, so
// that no id is 0 or an initializer's all-ones.
Thread threads[kMaxThreads];
int current = 0;
bool started = false;
// Counts the times a thread went on with its own work (started, returned
// from a wait or a yield): only then can a waiting thread's condition change.
uint64_t runs = 0;
// Set by gp2xNoteArrival, taken by the first thread in
// gp2xRunOthersUntilArrival, which it is in while firstAwaitsArrival.
volatile sig_atomic_t arrival = 0;
bool firstAwaitsArrival = false;

struct Key {
    bool used = false;
    void (*destructor)(void*) = nullptr;
};
Key keys[kMaxKeys];

void startFirstThread()
{
    if (!started) {
        started = true;
        threads[0].used = true;
    }
}

void fail(const char* message)
{
    writeText(2, message);
    abort();
}

// Stacks of detached threads that ended; never the running one's.
void reclaim()
{
    for (int i = 1; i < kMaxThreads; ++i) {
        Thread& thread = threads[i];
        if (i != current && thread.used && thread.finished && thread.detached) {
            free(thread.stack);
            thread = Thread();
        }
    }
}

// Switches to thread `next`, with its own errno and exception state; returns
// once another thread switches back.
void switchTo(int next)
{
    int from = current;
    threads[from].error = errno;
    memcpy(threads[from].exceptions, __cxa_get_globals(), sizeof threads[from].exceptions);
    current = next;
    memcpy(__cxa_get_globals(), threads[next].exceptions, sizeof threads[next].exceptions);
    errno = threads[next].error;
    gp2xSwitchContext(&threads[from].context, &threads[next].context);
    reclaim();
}

// Hands over to the next thread that has not finished, if any; true when
// another thread ran.
bool handOver()
{
    startFirstThread();
    int next = current;
    for (int step = 1; step <= kMaxThreads; ++step) {
        int candidate = (current + step) % kMaxThreads;
        if (threads[candidate].used && !threads[candidate].finished) {
            next = candidate;
            break;
        }
    }
    if (next == current)
        return false;
    switchTo(next);
    return true;
}

// At a lock, where preemptive threads could switch too: a thread other than
// the first gives way to it once the arrival it runs the others for is noted.
void giveWayOnArrival()
{
    if (arrival != 0 && firstAwaitsArrival && current != 0)
        switchTo(0);
}

int64_t microsecondsNow()
{
    struct timeval now;
    gettimeofday(&now, nullptr);
    return int64_t(now.tv_sec) * 1000000 + now.tv_usec;
}

int64_t microsecondsOf(const struct timespec* time)
{
    return int64_t(time->tv_sec) * 1000000 + time->tv_nsec / 1000;
}

// The earliest deadline of the threads when every one that has not
// finished waits and has found its condition unmet since any thread last
// did work of its own (so no wait can end but by a deadline); kNoDeadline
// when none has a deadline; -1 when some thread can still go on.
int64_t deadlineOfAllWaiting()
{
    int64_t earliest = kNoDeadline;
    for (const Thread& thread : threads) {
        if (!thread.used || thread.finished)
            continue;
        if (!thread.waiting || thread.checkedAt != runs)
            return -1;
        if (thread.deadline < earliest)
            earliest = thread.deadline;
    }
    return earliest;
}

void sleepUntil(int64_t deadline)
{
    int64_t left = deadline - microsecondsNow();
    if (left > 0) {
        struct timespec pause = {static_cast<time_t>(left / 1000000), static_cast<long>(left % 1000000) * 1000};
        nanosleep(&pause, nullptr);
    }
}

// The running thread goes on with work of its own.
void goOn()
{
    threads[current].waiting = false;
    ++runs;
}

// Waits for done() to hold, letting the other threads run; false when the
// deadline (if any) passed first.
template <typename Done>
bool waitFor(Done done, const struct timespec* deadline)
{
    startFirstThread();
    const int64_t until = deadline != nullptr ? microsecondsOf(deadline) : kNoDeadline;
    while (!done()) {
        if (until != kNoDeadline && microsecondsNow() >= until) {
            goOn();
            return false;
        }
        Thread& self = threads[current];
        self.waiting = true;
        self.checkedAt = runs;
        self.deadline = until;
        const int64_t wake = deadlineOfAllWaiting();
        if (wake == kNoDeadline)
            fail("gp2x_system: every thread waits for another; the program cannot go on\n");
        if (wake >= 0)
            sleepUntil(wake);
        handOver();
    }
    goOn();
    return true;
}

constexpr pthread_mutex_t kUnlocked = 0;
constexpr pthread_mutex_t kUnlockedInitializer = PTHREAD_MUTEX_INITIALIZER;

bool isUnlocked(pthread_mutex_t value)
{
    return value == kUnlocked || value == kUnlockedInitializer;
}

pthread_t selfId()
{
    startFirstThread();
    return static_cast<pthread_t>(current + 1);
}

Thread* threadOf(pthread_t id)
{
    if (id < 1 || id > kMaxThreads || !threads[id - 1].used)
        return nullptr;
    return &threads[id - 1];
}

void runKeyDestructors(Thread& thread)
{
    for (int k = 0; k < kMaxKeys; ++k) {
        if (keys[k].used && keys[k].destructor != nullptr && thread.keys[k] != nullptr) {
            void* value = const_cast<void*>(thread.keys[k]);
            thread.keys[k] = nullptr;
            keys[k].destructor(value);
        }
    }
}

} // namespace

extern "C" {

void gp2xRunThread(Thread* thread)
{
    goOn();
    pthread_exit(thread->start(thread->argument));
}

int pthread_create(pthread_t* id, const pthread_attr_t* attributes, void* (*start)(void*), void* argument)
{
    startFirstThread();
    int slot = 1;
    while (slot < kMaxThreads && threads[slot].used)
        ++slot;
    if (slot == kMaxThreads)
        return EAGAIN;
    size_t stackSize = kDefaultStack;
    if (attributes != nullptr && attributes->stacksize > 0)
        stackSize = static_cast<size_t>(attributes->stacksize);
    void* stack = malloc(stackSize);
    if (stack == nullptr)
        return EAGAIN;
    Thread& thread = threads[slot];
    thread = Thread();
    thread.used = true;
    thread.detached = attributes != nullptr && attributes->detachstate == PTHREAD_CREATE_DETACHED;
    thread.start = start;
    thread.argument = argument;
    thread.stack = stack;
    // The first switch to it "returns" into gp2xThreadEntry with r4 = the
    // record, on a fresh stack aligned to 8 bytes.
    thread.context.r4to11[0] = reinterpret_cast<unsigned long>(&thread);
    thread.context.sp = reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(stack) + stackSize) & ~uintptr_t(7));
    thread.context.lr = reinterpret_cast<void*>(&gp2xThreadEntry);
    *id = static_cast<pthread_t>(slot + 1);
    return 0;
}

void pthread_exit(void* result)
{
    startFirstThread();
    Thread& thread = threads[current];
    runKeyDestructors(thread);
    thread.result = result;
    thread.finished = true;
    // The record stays until it is joined or, detached, until another
    // thread runs and frees its stack.
    if (!handOver())
        exit(0);
    fail("gp2x_system: a finished thread was resumed\n");
    for (;;) {
    }
}

int pthread_join(pthread_t id, void** result)
{
    Thread* thread = threadOf(id);
    if (thread == nullptr || thread->detached)
        return EINVAL;
    if (thread == &threads[current])
        return EDEADLK;
    waitFor([thread] { return thread->finished; }, nullptr);
    if (result != nullptr)
        *result = thread->result;
    free(thread->stack);
    *thread = Thread();
    return 0;
}

int pthread_detach(pthread_t id)
{
    Thread* thread = threadOf(id);
    if (thread == nullptr)
        return ESRCH;
    thread->detached = true;
    return 0;
}

pthread_t pthread_self(void)
{
    return selfId();
}

int pthread_equal(pthread_t a, pthread_t b)
{
    return a == b;
}

void pthread_yield(void)
{
    handOver();
    goOn();
}

int sched_yield(void)
{
    pthread_yield();
    return 0;
}

int pthread_cancel(pthread_t)
{
    unavailable("pthread_cancel");
    return ENOSYS;
}

int pthread_setcancelstate(int, int* previous)
{
    if (previous != nullptr)
        *previous = PTHREAD_CANCEL_ENABLE;
    return 0;
}

int pthread_setcanceltype(int, int* previous)
{
    if (previous != nullptr)
        *previous = PTHREAD_CANCEL_DEFERRED;
    return 0;
}

int pthread_attr_init(pthread_attr_t* attributes)
{
    memset(attributes, 0, sizeof *attributes);
    attributes->is_initialized = 1;
    attributes->detachstate = PTHREAD_CREATE_JOINABLE;
    return 0;
}

int pthread_attr_destroy(pthread_attr_t* attributes)
{
    attributes->is_initialized = 0;
    return 0;
}

int pthread_attr_setdetachstate(pthread_attr_t* attributes, int state)
{
    attributes->detachstate = state;
    return 0;
}

int pthread_attr_setstacksize(pthread_attr_t* attributes, size_t size)
{
    attributes->stacksize = static_cast<int>(size);
    return 0;
}

int pthread_mutexattr_init(pthread_mutexattr_t* attributes)
{
    memset(attributes, 0, sizeof *attributes);
    attributes->is_initialized = 1;
    return 0;
}

int pthread_mutexattr_destroy(pthread_mutexattr_t*)
{
    return 0;
}

int pthread_mutex_init(pthread_mutex_t* mutex, const pthread_mutexattr_t* attributes)
{
    // A mutex is one word, its owner: no room to count a recursive one's depth.
    if (attributes != nullptr && attributes->recursive)
        return EINVAL;
    *mutex = kUnlocked;
    return 0;
}

int pthread_mutex_destroy(pthread_mutex_t* mutex)
{
    return isUnlocked(*mutex) ? 0 : EBUSY;
}

int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    giveWayOnArrival();
    pthread_t self = selfId();
    if (*mutex == self)
        return EDEADLK;
    Thread& thread = threads[current];
    thread.wantedMutex = mutex;
    waitFor([mutex] { return isUnlocked(*mutex); }, nullptr);
    thread.wantedMutex = nullptr;
    *mutex = self;
    return 0;
}

int pthread_mutex_trylock(pthread_mutex_t* mutex)
{
    giveWayOnArrival();
    if (!isUnlocked(*mutex))
        return EBUSY;
    *mutex = selfId();
    return 0;
}

int pthread_mutex_unlock(pthread_mutex_t* mutex)
{
    if (*mutex != selfId())
        return EPERM;
    *mutex = kUnlocked;
    // The first thread takes a mutex it waits for before this thread goes
    // on: otherwise it would wait until this one waits too.
    if (current != 0 && threads[0].wantedMutex == mutex)
        switchTo(0);
    return 0;
}

int pthread_condattr_init(pthread_condattr_t* attributes)
{
    memset(attributes, 0, sizeof *attributes);
    attributes->is_initialized = 1;
    return 0;
}

int pthread_condattr_destroy(pthread_condattr_t*)
{
    return 0;
}

int pthread_cond_init(pthread_cond_t* condition, const pthread_condattr_t*)
{
    *condition = 0;
    return 0;
}

int pthread_cond_destroy(pthread_cond_t*)
{
    return 0;
}

// Each signal counts up; every waiter that sees the count move wakes, which
// POSIX allows for a signal too.
int pthread_cond_signal(pthread_cond_t* condition)
{
    ++*condition;
    return 0;
}

int pthread_cond_broadcast(pthread_cond_t* condition)
{
    ++*condition;
    return 0;
}

static int waitOnCondition(pthread_cond_t* condition, pthread_mutex_t* mutex, const struct timespec* deadline)
{
    pthread_t self = selfId();
    if (*mutex != self)
        return EPERM;
    pthread_cond_t seen = *condition;
    *mutex = kUnlocked;
    bool signalled = waitFor([condition, seen] { return *condition != seen; }, deadline);
    pthread_mutex_lock(mutex);
    return signalled ? 0 : ETIMEDOUT;
}

int pthread_cond_wait(pthread_cond_t* condition, pthread_mutex_t* mutex)
{
    return waitOnCondition(condition, mutex, nullptr);
}

int pthread_cond_timedwait(pthread_cond_t* condition, pthread_mutex_t* mutex, const struct timespec* deadline)
{
    return waitOnCondition(condition, mutex, deadline);
}

// init_executed: 0 before the routine, kOnceRunning while it runs (and may
// wait, letting other callers in), kOnceDone after. Later callers wait for it.
constexpr int kOnceRunning = 1;
constexpr int kOnceDone = 2;

int pthread_once(pthread_once_t* once, void (*routine)(void))
{
    if (once->init_executed == 0) {
        once->init_executed = kOnceRunning;
        routine();
        once->init_executed = kOnceDone;
        return 0;
    }
    waitFor([once] { return once->init_executed == kOnceDone; }, nullptr);
    return 0;
}

int pthread_key_create(pthread_key_t* key, void (*destructor)(void*))
{
    for (int k = 0; k < kMaxKeys; ++k) {
        if (!keys[k].used) {
            keys[k].used = true;
            keys[k].destructor = destructor;
            for (Thread& thread : threads)
                thread.keys[k] = nullptr;
            *key = static_cast<pthread_key_t>(k);
            return 0;
        }
    }
    return EAGAIN;
}

int pthread_key_delete(pthread_key_t key)
{
    if (key >= kMaxKeys || !keys[key].used)
        return EINVAL;
    keys[key] = Key();
    return 0;
}

void* pthread_getspecific(pthread_key_t key)
{
    startFirstThread();
    return key < kMaxKeys ? const_cast<void*>(threads[current].keys[key]) : nullptr;
}

int pthread_setspecific(pthread_key_t key, const void* value)
{
    startFirstThread();
    if (key >= kMaxKeys || !keys[key].used)
        return EINVAL;
    threads[current].keys[key] = value;
    return 0;
}

void gp2xNoteArrival(void)
{
    arrival = 1;
}

int gp2xRunOthersUntilArrival(void)
{
    startFirstThread();
    if (current != 0)
        return 0;
    Thread& self = threads[0];
    firstAwaitsArrival = true;
    bool noted = false;
    for (;;) {
        if (arrival != 0) {
            noted = true;
            break;
        }
        // As in waitFor, but where every other thread waits for ever the
        // first goes on rather than aborting: they may wait for it.
        self.waiting = true;
        self.checkedAt = runs;
        self.deadline = kNoDeadline;
        const int64_t wake = deadlineOfAllWaiting();
        if (wake == kNoDeadline)
            break;
        // The arrival's signal ends the sleep early.
        if (wake >= 0)
            sleepUntil(wake);
        if (arrival == 0 && !handOver())
            break;
    }
    if (noted)
        arrival = 0;
    firstAwaitsArrival = false;
    goOn();
    return noted ? 1 : 0;
}

} // extern "C"
