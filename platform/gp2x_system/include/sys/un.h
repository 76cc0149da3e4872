#pragma once
// Local socket addresses on the device: Linux's record.
#include <sys/socket.h>

struct sockaddr_un {
    sa_family_t sun_family;
    char sun_path[108];
};
