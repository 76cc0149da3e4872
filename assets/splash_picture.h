#pragma once

#include "display/screen_geometry.h"
#include "raster.h"

// The screen-sized picture shown from start-up until the first page is on the
// screen: the program's name and the controls, with what each does as the
// viewer's button table says. The host build lists which key stands for which
// GP2X button; the device build lists the buttons alone.

constexpr int kSplashWidth = kScreenWidth;
constexpr int kSplashHeight = kScreenHeight;
// The title band, ruled at its foot, is the same in host and device splashes.
constexpr int kSplashTitleHeight = 48;

enum class SplashControls { HostKeys, DeviceButtons };

Raster drawSplash(SplashControls controls);
