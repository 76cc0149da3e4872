#pragma once

#include "raster.h"

// The 320 x 240 picture shown from start-up until the first page is on the
// screen: the program's name and the controls. The host build lists which key
// stands for which GP2X button; the device build lists the buttons alone.

constexpr int kSplashWidth = 320;
constexpr int kSplashHeight = 240;

enum class SplashControls { HostKeys, DeviceButtons };

Raster drawSplash(SplashControls controls);
