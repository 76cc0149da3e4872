#ifndef CONFIG_H
#define CONFIG_H
/* DjVuLibre's configuration for the GP2X: what its configure script would
   find with newlib and platform/gp2x_system, written out by hand. */

#define DJVULIBRE_VERSION "3.5.28"
#define AUTOCONF 1
#define UNIX 1

/* The compiler */
#define HAVE_BOOL 1
#define HAVE_EXCEPTIONS 1
#define HAVE_NAMESPACES 1
#define HAVE_TYPENAME 1
#define HAVE_MEMBER_TEMPLATES 1
#define HAVE_STDINCLUDES 1
#define HAVE_LONG_LONG_INT 1

/* Headers and functions of newlib and the system layer */
#define HAVE_STDLIB_H 1
#define HAVE_STDINT_H 1
#define HAVE_INTTYPES_H 1
#define HAVE_UNISTD_H 1
#define HAVE_SYS_TIME_H 1
#define HAVE_SYS_MMAN_H 1
#define HAVE_DIRENT_H 1
#define HAVE_MMAP 1
#define HAVE_WCHAR_H 1
#define HAVE_WCHAR_T 1
#define HAVE_WCTYPE_H 1
#define HAVE_ISWSPACE 1
#define HAVE_MBSTATE_T 1
#define HAVE_WCRTOMB 1
#define HAVE_SCHED_H 1
#define HAVE_SCHED_YIELD 1
#define HAVE_STRERROR 1
#define HAVE_VSNPRINTF 1
#define HAVE_SETENV 1
#define HAVE_STRFTIME 1
#define HAVE_MKSTEMP 1

/* Threads: the system layer's cooperative POSIX threads. No atomic
   builtins (the ARMv4T has no exclusive loads and Linux 2.4 no helpers):
   atomic.cpp takes a mutex instead. */
#define HAVE_PTHREAD 1

/* JPEG-coded layers (BGjp, FGjp) by third_party/libjpeg. Left out: iconv,
   the password database. */
#define HAVE_JPEG 1
#define NEED_JPEG_DECODER 1

#define HAS_CTRL_C_IN_ERR_MSG 1
#define HAS_WCHAR 1
#define HAS_WCTYPE 1
#define HAS_MBSTATE 1
#define HAS_ICONV 0
/* Read, not mapped: the library opens the document again for every chunk
   it reads, and mapped it maps and unmaps the whole file each time (53
   times for one dense page). On the ARM920T every unmapping flushes the
   virtually tagged cache; read, each open costs a few lseek and read calls
   instead and nothing is flushed. */
#define HAS_MEMMAP 0

#endif
