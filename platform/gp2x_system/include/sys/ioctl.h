#pragma once
// Device control on the device (newlib has none): the request and its
// argument go to the kernel unchanged.

#ifdef __cplusplus
extern "C" {
#endif
int ioctl(int descriptor, unsigned long request, ...);
#ifdef __cplusplus
}
#endif
