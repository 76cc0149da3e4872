/* The GP2X's buttons as SDL 1.2's joystick 0: eighteen buttons read from the
 * GPIO registers of the hardware register window on every event pump (SDL
 * polls joysticks from SDL_PumpEvents, so SDL_WaitEvent sees a press within
 * its 10 ms poll). Each change of a button gives one event: a press one
 * SDL_JOYBUTTONDOWN however long it is held, a release one SDL_JOYBUTTONUP.
 * Without the register window SDL's joystick start-up fails, and with it
 * SDL_Init. */
#include "SDL_config.h"

#include <errno.h>
#include <string.h>
#include <sys/mman.h>

#include "SDL_events.h"
#include "SDL_joystick.h"
#include "SDL_sysjoystick.h"
#include "SDL_joystick_c.h"

#include "platform/device_files.h"
#include "platform/gp2x_buttons.h"
#include "platform/registers.h"

static int g_memoryFd = -1;
static volatile Uint16 *g_registers = NULL;
static Uint32 g_held = 0;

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

/* A button already held when the joystick opens counts only once it has
 * been let go and pressed again. */
int SDL_SYS_JoystickOpen(SDL_Joystick *joystick)
{
	joystick->nbuttons = kGp2xButtonCount;
	joystick->naxes = 0;
	joystick->nhats = 0;
	joystick->nballs = 0;
	g_held = gp2xHeldButtons(readButtonRegisters());
	return 0;
}

void SDL_SYS_JoystickUpdate(SDL_Joystick *joystick)
{
	Uint32 held = gp2xHeldButtons(readButtonRegisters());
	Gp2xButtonChanges changes = gp2xButtonChanges(g_held, held);
	int button;
	g_held = held;
	for (button = 0; button < kGp2xButtonCount; ++button) {
		if (changes.pressed & (1u << button))
			SDL_PrivateJoystickButton(joystick, (Uint8)button, SDL_PRESSED);
		else if (changes.released & (1u << button))
			SDL_PrivateJoystickButton(joystick, (Uint8)button, SDL_RELEASED);
	}
}

void SDL_SYS_JoystickClose(SDL_Joystick *joystick)
{
	(void)joystick;
}

void SDL_SYS_JoystickQuit(void)
{
	if (g_registers != NULL) {
		unmapRegisterWindow((void *)g_registers);
		g_registers = NULL;
	}
	if (g_memoryFd >= 0) {
		closeRegisterMemory(g_memoryFd);
		g_memoryFd = -1;
	}
}
