/* SDL's ticks and SDL_Delay for the GP2X build, in place of SDL's Unix timer,
 * whose alarm-signal timers (SDL_SetTimer, SDL_AddTimer) the reader never
 * uses. SDL_Delay sleeps in the kernel: SDL_WaitEvent polls with
 * SDL_Delay(10) when there are no threads, and must not spin the processor
 * between presses. */
#include "SDL_config.h"

#include <errno.h>
#include <sys/time.h>
#include <time.h>

#include "SDL_timer.h"
#include "SDL_timer_c.h"

static struct timeval g_start;

void SDL_StartTicks(void)
{
	gettimeofday(&g_start, NULL);
}

Uint32 SDL_GetTicks(void)
{
	struct timeval now;
	gettimeofday(&now, NULL);
	return (Uint32)((now.tv_sec - g_start.tv_sec) * 1000 + (now.tv_usec - g_start.tv_usec) / 1000);
}

/* Until the clock says the time is up, not for what the kernel says is left:
 * Linux 2.4 rounds every sleep up to whole ticks plus one, and the reader's
 * 10 ms timer signal interrupts each sleep within a tick, so sleeping the
 * remainder again and again would never end. */
void SDL_Delay(Uint32 ms)
{
	Uint32 start = SDL_GetTicks();
	Uint32 left = ms;
	for (;;) {
		struct timespec wanted;
		wanted.tv_sec = left / 1000;
		wanted.tv_nsec = (long)(left % 1000) * 1000000;
		if (nanosleep(&wanted, NULL) == 0 || errno != EINTR)
			return;
		Uint32 slept = SDL_GetTicks() - start;
		if (slept >= ms)
			return;
		left = ms - slept;
	}
}

int SDL_SYS_TimerInit(void)
{
	return 0;
}

void SDL_SYS_TimerQuit(void)
{
}

int SDL_SYS_StartTimer(void)
{
	SDL_SetError("The GP2X build has no SDL timers");
	return -1;
}

void SDL_SYS_StopTimer(void)
{
}
