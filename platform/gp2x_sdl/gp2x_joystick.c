/* The GP2X's buttons as SDL 1.2's joystick 0: eighteen buttons read from the
 * GPIO registers of the hardware register window on every event pump (SDL
 * polls joysticks from SDL_PumpEvents, every 10 ms while SDL_WaitEvent
 * waits). The reader pumps no events while it redraws, and a tap may be
 * shorter than a redraw, so each pump also sets a timer: when no pump comes
 * within 15 ms, its signal (SIGALRM) samples the registers every 10 ms until
 * one does (they are memory, so the handler only reads them). While the
 * reader waits the pumps come first and the timer never fires. Each change
 * goes into a latch (gp2x_buttons.h) that the next pump empties in order:
 * every tap one SDL_JOYBUTTONDOWN and one SDL_JOYBUTTONUP, a press one
 * SDL_JOYBUTTONDOWN however long it is held. The handler restarts the
 * calls it interrupts (signal() does so here).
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

enum { kFirstSampleMicroseconds = 15000, kSampleMicroseconds = 10000 };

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

/* The first sample after `first` microseconds, then one every `period`;
 * 0 stops the timer. */
static void setSampleTimer(long first, long period)
{
	struct itimerval timer;
	timer.it_value.tv_sec = 0;
	timer.it_value.tv_usec = first;
	timer.it_interval.tv_sec = 0;
	timer.it_interval.tv_usec = period;
	setitimer(ITIMER_REAL, &timer, NULL);
}

static void stopSampling(void)
{
	setSampleTimer(0, 0);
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
	setSampleTimer(kFirstSampleMicroseconds, kSampleMicroseconds);
	return 0;
}

/* The timer stops first, so that the latch is never touched by the handler
 * and the pump at once (a signal already due runs as the timer stops). */
void SDL_SYS_JoystickUpdate(SDL_Joystick *joystick)
{
	Gp2xButtonEvent event;
	setSampleTimer(0, 0);
	sampleButtons(0);
	while (gp2xLatchTake(&g_latch, &event))
		SDL_PrivateJoystickButton(joystick, event.button, event.pressed ? SDL_PRESSED : SDL_RELEASED);
	setSampleTimer(kFirstSampleMicroseconds, kSampleMicroseconds);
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
