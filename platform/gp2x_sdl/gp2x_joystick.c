/* The GP2X's buttons as SDL 1.2's joystick 0: eighteen buttons read from the
 * GPIO registers of the hardware register window. The reader looks for
 * events only between redraws, and a tap may be shorter than a redraw, so
 * the registers are sampled every 10 ms from a timer signal (SIGALRM; the
 * registers are memory, so the handler only reads them) as well as on every
 * event pump, and each change goes into a latch (gp2x_buttons.h) that the
 * pump empties in order: every tap one SDL_JOYBUTTONDOWN and one
 * SDL_JOYBUTTONUP, a press one SDL_JOYBUTTONDOWN however long it is held.
 * The handler restarts the calls it interrupts (signal() does so here).
 * Without the register window SDL's joystick start-up fails, and with it
 * SDL_Init. */
#include "SDL_config.h"

#include <errno.h>
#include <signal.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/time.h>

#include "SDL_events.h"
#include "SDL_joystick.h"
#include "SDL_sysjoystick.h"
#include "SDL_joystick_c.h"

#include "platform/device_files.h"
#include "platform/gp2x_buttons.h"
#include "platform/registers.h"

static int g_memoryFd = -1;
static volatile Uint16 *g_registers = NULL;
static Gp2xButtonLatch g_latch;

enum { kSampleMicroseconds = 10000 };

static Gp2xButtonRegisters readButtonRegisters(void)
{
	Gp2xButtonRegisters registers;
	registers.c = g_registers[kButtonRegisterC / 2];
	registers.d = g_registers[kButtonRegisterD / 2];
	registers.m = g_registers[kButtonRegisterM / 2];
	return registers;
}

int SDL_SYS_JoystickInit(void)
{
	void *window;
	g_memoryFd = openRegisterMemory();
	if (g_memoryFd < 0) {
		SDL_SetError("Unable to open the register memory %s: %s", deviceFilePath("/dev/mem"),
		             strerror(errno));
		return -1;
	}
	window = mapRegisterWindow(g_memoryFd);
	if (window == MAP_FAILED) {
		SDL_SetError("Unable to map the button registers: %s", strerror(errno));
		closeRegisterMemory(g_memoryFd);
		g_memoryFd = -1;
		return -1;
	}
	g_registers = (volatile Uint16 *)window;
	return 1;
}

const char *SDL_SYS_JoystickName(int index)
{
	(void)index;
	return "GP2X buttons";
}

static void sampleButtons(int signalNumber)
{
	(void)signalNumber;
	gp2xLatchSample(&g_latch, gp2xHeldButtons(readButtonRegisters()));
}

static void setSampleTimer(long microseconds)
{
	struct itimerval timer;
	timer.it_interval.tv_sec = 0;
	timer.it_interval.tv_usec = microseconds;
	timer.it_value = timer.it_interval;
	setitimer(ITIMER_REAL, &timer, NULL);
}

static void stopSampling(void)
{
	setSampleTimer(0);
	signal(SIGALRM, SIG_DFL);
}

/* A button already held when the joystick opens counts only once it has
 * been let go and pressed again. */
int SDL_SYS_JoystickOpen(SDL_Joystick *joystick)
{
	joystick->nbuttons = kGp2xButtonCount;
	joystick->naxes = 0;
	joystick->nhats = 0;
	joystick->nballs = 0;
	gp2xLatchStart(&g_latch, gp2xHeldButtons(readButtonRegisters()));
	signal(SIGALRM, sampleButtons);
	setSampleTimer(kSampleMicroseconds);
	return 0;
}

/* With the timer's signal held back, so that the latch is never touched by
 * both at once. */
void SDL_SYS_JoystickUpdate(SDL_Joystick *joystick)
{
	sigset_t timerSignal, before;
	Gp2xButtonEvent event;
	sigemptyset(&timerSignal);
	sigaddset(&timerSignal, SIGALRM);
	sigprocmask(SIG_BLOCK, &timerSignal, &before);
	sampleButtons(0);
	while (gp2xLatchTake(&g_latch, &event))
		SDL_PrivateJoystickButton(joystick, event.button, event.pressed ? SDL_PRESSED : SDL_RELEASED);
	sigprocmask(SIG_SETMASK, &before, NULL);
}

void SDL_SYS_JoystickClose(SDL_Joystick *joystick)
{
	(void)joystick;
	stopSampling();
}

void SDL_SYS_JoystickQuit(void)
{
	stopSampling();
	if (g_registers != NULL) {
		unmapRegisterWindow((void *)g_registers);
		g_registers = NULL;
	}
	if (g_memoryFd >= 0) {
		closeRegisterMemory(g_memoryFd);
		g_memoryFd = -1;
	}
}
