#include "app/app_context.h"

#include <cstdarg>
#include <cstdlib>
#include <sys/mman.h>
#include <sys/time.h>
#include <unistd.h>

#include "app/sync_wait.h"
#include "document/own_file.h"
#include "platform/menu_program.h"
#include "platform/registers.h"
#include "platform/storage.h"

AppContext* g_app = nullptr;
Screen* g_screen = nullptr;
Document* g_document = nullptr;
PagePicker* g_picker = nullptr;
PageView* g_view = nullptr;

void AppContext::init()
{
    // Truncated only when it is the user's own file: a link planted in a
    // shared working folder never cuts the file it names.
    logFile = nullptr;
    int descriptor = takeOwnFile("log.txt");
    if (descriptor >= 0) {
        logFile = ftruncate(descriptor, 0) == 0 ? fdopen(descriptor, "w") : nullptr;
        if (logFile == nullptr)
            close(descriptor);
    }
    mode = Page;
    regBase = nullptr;
    regs32 = nullptr;
    regs16 = nullptr;
    mapRegisters();
}

void AppContext::mapRegisters()
{
    memFd = openRegisterMemory();
    if (memFd == -1)
        return;
    void* base = mapRegisterWindow(memFd);
    regBase = base;
    regs32 = static_cast<volatile uint32_t*>(base);
    regs16 = static_cast<volatile uint16_t*>(base);
    if (base == MAP_FAILED)
        regBase = nullptr;
}

void AppContext::unmapRegisters()
{
    if (regBase != nullptr) {
        unmapRegisterWindow(regBase);
        regBase = nullptr;
    }
    if (memFd != -1) {
        closeRegisterMemory(memFd);
        memFd = -1;
    }
}

namespace {
// The device's Linux 2.4 has no monotonic clock; the wait copes with this
// one being set.
int64_t microsecondsNow()
{
    timeval now{};
    gettimeofday(&now, nullptr);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_usec;
}
} // namespace

void AppContext::waitForSync()
{
    if (regBase == nullptr)
        return;
    volatile uint16_t* syncRegister = regs16 + kSyncRegisterOffset / sizeof(uint16_t);
    // A flag that never rises is given up on: the picture is drawn anyway.
    waitForRisingEdge([syncRegister] { return *syncRegister; }, microsecondsNow);
}

void AppContext::writeLog(const char* format, ...)
{
    char* text = nullptr;
    va_list arguments;
    va_start(arguments, format);
    int length = vasprintf(&text, format, arguments);
    va_end(arguments);
    if (length == -1)
        return;
    if (logFile != nullptr) {
        fprintf(logFile, "%s\n", text);
        fflush(logFile);
    }
    free(text);
}

char* AppContext::formatText(const char* format, ...)
{
    char* text = nullptr;
    va_list arguments;
    va_start(arguments, format);
    int length = vasprintf(&text, format, arguments);
    va_end(arguments);
    if (length == -1)
        leaveToMenu();
    return text;
}

void AppContext::leaveToMenu()
{
    // A handheld is switched off wherever it is: what was written (the
    // reading position, the log) reaches the card before the menu runs.
    flushAllStorage();
    if (chdir(menuDirectory()) != 0) {
        // The menu is started by its full path all the same.
    }
    execl(menuProgram(), menuProgram(), static_cast<char*>(nullptr));
    exit(0);
}
