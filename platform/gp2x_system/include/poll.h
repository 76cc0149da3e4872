#pragma once
// poll() on the device (newlib has none): Linux's record and values,
// passed to the kernel unchanged.

typedef unsigned int nfds_t;

struct pollfd {
    int fd;
    short events;
    short revents;
};

#define POLLIN 0x001
#define POLLPRI 0x002
#define POLLOUT 0x004
#define POLLERR 0x008
#define POLLHUP 0x010
#define POLLNVAL 0x020

#ifdef __cplusplus
extern "C" {
#endif
int poll(struct pollfd* descriptors, nfds_t count, int milliseconds);
#ifdef __cplusplus
}
#endif
