/* The GP2X's display as an SDL 1.2 video driver: the framebuffer "/dev/fb0",
 * mapped and drawn into directly. Setting a mode (only 16 bits, RGB565)
 * brings the framebuffer to it as the kernel reports it: panned back to
 * offset 0, the mode set when it is another, rows as long as the kernel's
 * line length (framebuffer_setup.h); when none of that works it fails with
 * SDL's error text saying why. There is
 * no keyboard, mouse or window: the buttons arrive through the joystick
 * driver (gp2x_joystick.c), which SDL polls on every event pump.
 *
 * It takes the slot of SDL's own framebuffer-console driver in SDL's driver
 * list (SDL_VIDEO_DRIVER_FBCON), whose sources are not built. */
#include "SDL_config.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include "SDL_video.h"
#include "SDL_sysvideo.h"
#include "SDL_pixels_c.h"
#include "SDL_events_c.h"

#include "platform/device_files.h"
#include "platform/framebuffer_setup.h"

#define GP2X_DRIVER_NAME "gp2x"

struct SDL_PrivateVideoData {
	int fd;
	void *pixels;
	size_t mappedBytes;
};

/* SDL's drivers name the device `this`. */
#define _THIS SDL_VideoDevice *this

static int GP2X_Available(void)
{
	return 1;
}

static void GP2X_UnmapPixels(_THIS)
{
	if (this->hidden->pixels != NULL) {
		munmap(this->hidden->pixels, this->hidden->mappedBytes);
		this->hidden->pixels = NULL;
	}
}

/* Reports the mode the framebuffer is in now; GP2X_SetVideoMode changes it. */
static int GP2X_VideoInit(_THIS, SDL_PixelFormat *vformat)
{
	FramebufferVariableInfo info;
	const char *path = deviceFilePath("/dev/fb0");
	this->hidden->fd = open(path, O_RDWR);
	if (this->hidden->fd < 0) {
		SDL_SetError("Unable to open the framebuffer %s: %s", path, strerror(errno));
		return -1;
	}
	SDL_memset(&info, 0, sizeof info);
	if (framebufferControl(this->hidden->fd, kFramebufferGetVariable, &info) < 0) {
		SDL_SetError("The framebuffer %s does not tell its mode: %s", path, strerror(errno));
		close(this->hidden->fd);
		this->hidden->fd = -1;
		return -1;
	}
	vformat->BitsPerPixel = (Uint8)info.bitsPerPixel;
	vformat->BytesPerPixel = (Uint8)((info.bitsPerPixel + 7) / 8);
	if (info.bitsPerPixel == 16) {
		vformat->Rmask = 0xF800;
		vformat->Gmask = 0x07E0;
		vformat->Bmask = 0x001F;
	}
	this->info.current_w = (int)info.xres;
	this->info.current_h = (int)info.yres;
	return 0;
}

/* Any size, so that SDL hands every request to GP2X_SetVideoMode as it was
 * made rather than picking a larger mode: a display of another size than the
 * one asked for is set to it, or else a failure, never a place to draw a
 * smaller picture. */
static SDL_Rect **GP2X_ListModes(_THIS, SDL_PixelFormat *format, Uint32 flags)
{
	(void)this;
	(void)format;
	(void)flags;
	return (SDL_Rect **)-1;
}

static SDL_Surface *GP2X_SetVideoMode(_THIS, SDL_Surface *current, int width, int height,
                                      int bpp, Uint32 flags)
{
	FramebufferLayout layout;
	char why[256];
	void *pixels;
	if (bpp != 16) {
		SDL_SetError("Only 16 bits per pixel, not %d", bpp);
		return NULL;
	}
	if (setUpFramebuffer(this->hidden->fd, width, height, framebufferControl, &layout, why,
	                     sizeof why) != 0) {
		SDL_SetError("%s", why);
		return NULL;
	}
	GP2X_UnmapPixels(this);
	pixels = mmap(NULL, layout.mappedBytes, PROT_READ | PROT_WRITE, MAP_SHARED, this->hidden->fd, 0);
	if (pixels == MAP_FAILED) {
		SDL_SetError("Unable to map the framebuffer %s: %s", deviceFilePath("/dev/fb0"),
		             strerror(errno));
		return NULL;
	}
	this->hidden->pixels = pixels;
	this->hidden->mappedBytes = layout.mappedBytes;
	if (!SDL_ReallocFormat(current, 16, 0xF800, 0x07E0, 0x001F, 0))
		return NULL;
	/* Drawing goes straight to the display; callers wait for its sync first. */
	current->flags = (flags & SDL_FULLSCREEN) | SDL_PREALLOC;
	current->w = width;
	current->h = height;
	current->pitch = (Uint16)layout.lineLength;
	current->pixels = this->hidden->pixels;
	this->info.current_w = width;
	this->info.current_h = height;
	return current;
}

static int GP2X_SetColors(_THIS, int firstcolor, int ncolors, SDL_Color *colors)
{
	(void)this;
	(void)firstcolor;
	(void)ncolors;
	(void)colors;
	return 1;
}

static void GP2X_UpdateRects(_THIS, int numrects, SDL_Rect *rects)
{
	/* The pixels are on the display already. */
	(void)this;
	(void)numrects;
	(void)rects;
}

static int GP2X_AllocHWSurface(_THIS, SDL_Surface *surface)
{
	(void)this;
	(void)surface;
	return -1;
}

static void GP2X_FreeHWSurface(_THIS, SDL_Surface *surface)
{
	(void)this;
	(void)surface;
}

static int GP2X_LockHWSurface(_THIS, SDL_Surface *surface)
{
	(void)this;
	(void)surface;
	return 0;
}

static void GP2X_UnlockHWSurface(_THIS, SDL_Surface *surface)
{
	(void)this;
	(void)surface;
}

static void GP2X_InitOSKeymap(_THIS)
{
	(void)this;
}

static void GP2X_PumpEvents(_THIS)
{
	(void)this;
}

/* Called again when SDL is shut down; the screen surface does not own the
 * mapped pixels. */
static void GP2X_VideoQuit(_THIS)
{
	if (this->screen != NULL && this->screen->pixels == this->hidden->pixels)
		this->screen->pixels = NULL;
	GP2X_UnmapPixels(this);
	if (this->hidden->fd >= 0) {
		close(this->hidden->fd);
		this->hidden->fd = -1;
	}
}

static void GP2X_DeleteDevice(SDL_VideoDevice *device)
{
	SDL_free(device->hidden);
	SDL_free(device);
}

static SDL_VideoDevice *GP2X_CreateDevice(int devindex)
{
	SDL_VideoDevice *device = (SDL_VideoDevice *)SDL_malloc(sizeof(SDL_VideoDevice));
	(void)devindex;
	if (device == NULL) {
		SDL_OutOfMemory();
		return NULL;
	}
	SDL_memset(device, 0, sizeof *device);
	device->hidden = (struct SDL_PrivateVideoData *)SDL_malloc(sizeof *device->hidden);
	if (device->hidden == NULL) {
		SDL_OutOfMemory();
		SDL_free(device);
		return NULL;
	}
	SDL_memset(device->hidden, 0, sizeof *device->hidden);
	device->hidden->fd = -1;

	device->VideoInit = GP2X_VideoInit;
	device->ListModes = GP2X_ListModes;
	device->SetVideoMode = GP2X_SetVideoMode;
	device->SetColors = GP2X_SetColors;
	device->UpdateRects = GP2X_UpdateRects;
	device->VideoQuit = GP2X_VideoQuit;
	device->AllocHWSurface = GP2X_AllocHWSurface;
	device->LockHWSurface = GP2X_LockHWSurface;
	device->UnlockHWSurface = GP2X_UnlockHWSurface;
	device->FreeHWSurface = GP2X_FreeHWSurface;
	device->InitOSKeymap = GP2X_InitOSKeymap;
	device->PumpEvents = GP2X_PumpEvents;
	device->free = GP2X_DeleteDevice;
	return device;
}

VideoBootStrap FBCON_bootstrap = {
	GP2X_DRIVER_NAME, "GP2X framebuffer", GP2X_Available, GP2X_CreateDevice
};

/* SDL_WM_SetCaption hands the title to the audio side as well, whatever the
 * configuration; this build has none. */
void SDL_Audio_SetCaption(const char *caption)
{
	(void)caption;
}
