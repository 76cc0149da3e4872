#pragma once
// Sockets on the device (newlib has none): Linux's values and records,
// passed to the kernel unchanged, for the local (Unix) sockets the layer's
// sockets.cpp makes through socketcall().
#include <sys/types.h>
#include <sys/time.h>

typedef unsigned int socklen_t;
typedef unsigned short sa_family_t;

struct sockaddr {
    sa_family_t sa_family;
    char sa_data[14];
};

// What SO_PEERCRED gives: the kernel's ids are 32 bits, newlib's uid_t 16.
struct ucred {
    pid_t pid;
    unsigned int uid;
    unsigned int gid;
};

#define AF_UNSPEC 0
#define AF_UNIX 1
#define AF_LOCAL AF_UNIX
#define PF_UNSPEC AF_UNSPEC
#define PF_UNIX AF_UNIX
#define PF_LOCAL AF_UNIX

#define SOCK_STREAM 1
#define SOCK_DGRAM 2

#define SOL_SOCKET 1
#define SO_ERROR 4
#define SO_SNDBUF 7
#define SO_RCVBUF 8
#define SO_PEERCRED 17
#define SO_RCVTIMEO 20
#define SO_SNDTIMEO 21

#define MSG_PEEK 0x02
#define MSG_DONTWAIT 0x40
#define MSG_WAITALL 0x100
#define MSG_NOSIGNAL 0x4000

#define SHUT_RD 0
#define SHUT_WR 1
#define SHUT_RDWR 2

#define SOMAXCONN 128

#ifdef __cplusplus
extern "C" {
#endif
int socket(int domain, int type, int protocol);
int socketpair(int domain, int type, int protocol, int descriptors[2]);
int bind(int descriptor, const struct sockaddr* address, socklen_t size);
int connect(int descriptor, const struct sockaddr* address, socklen_t size);
int listen(int descriptor, int backlog);
int accept(int descriptor, struct sockaddr* address, socklen_t* size);
ssize_t send(int descriptor, const void* bytes, size_t count, int flags);
ssize_t recv(int descriptor, void* bytes, size_t count, int flags);
int shutdown(int descriptor, int how);
// SO_RCVTIMEO and SO_SNDTIMEO take newlib's struct timeval.
int setsockopt(int descriptor, int level, int option, const void* value, socklen_t size);
int getsockopt(int descriptor, int level, int option, void* value, socklen_t* size);
#ifdef __cplusplus
}
#endif
