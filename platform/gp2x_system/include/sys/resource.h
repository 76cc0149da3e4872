#pragma once
// newlib's <sys/resource.h> with scheduling priorities (Linux's values).
#include_next <sys/resource.h>
#include <sys/types.h>

#define PRIO_PROCESS 0
#define PRIO_PGRP 1
#define PRIO_USER 2

#ifdef __cplusplus
extern "C" {
#endif
int setpriority(int which, id_t who, int priority);
#ifdef __cplusplus
}
#endif
