#pragma once
// How the device's kernel numbers its errors (Linux on ARM, as on every
// Linux port but Alpha, MIPS, PA-RISC and SPARC) against newlib's numbers,
// which from 35 on are BSD's. Pure, so a test on the host can check it; the
// device build checks the newlib column against newlib's own <errno.h>.

//   X(name, kernel's number, newlib's number)
#define GP2X_ERROR_NUMBERS \
    X(EPERM, 1, 1) \
    X(ENOENT, 2, 2) \
    X(ESRCH, 3, 3) \
    X(EINTR, 4, 4) \
    X(EIO, 5, 5) \
    X(ENXIO, 6, 6) \
    X(E2BIG, 7, 7) \
    X(ENOEXEC, 8, 8) \
    X(EBADF, 9, 9) \
    X(ECHILD, 10, 10) \
    X(EAGAIN, 11, 11) \
    X(ENOMEM, 12, 12) \
    X(EACCES, 13, 13) \
    X(EFAULT, 14, 14) \
    X(EBUSY, 16, 16) \
    X(EEXIST, 17, 17) \
    X(EXDEV, 18, 18) \
    X(ENODEV, 19, 19) \
    X(ENOTDIR, 20, 20) \
    X(EISDIR, 21, 21) \
    X(EINVAL, 22, 22) \
    X(ENFILE, 23, 23) \
    X(EMFILE, 24, 24) \
    X(ENOTTY, 25, 25) \
    X(ETXTBSY, 26, 26) \
    X(EFBIG, 27, 27) \
    X(ENOSPC, 28, 28) \
    X(ESPIPE, 29, 29) \
    X(EROFS, 30, 30) \
    X(EMLINK, 31, 31) \
    X(EPIPE, 32, 32) \
    X(EDOM, 33, 33) \
    X(ERANGE, 34, 34) \
    X(EDEADLK, 35, 45) \
    X(ENAMETOOLONG, 36, 91) \
    X(ENOLCK, 37, 46) \
    X(ENOSYS, 38, 88) \
    X(ENOTEMPTY, 39, 90) \
    X(ELOOP, 40, 92) \
    X(ENOMSG, 42, 35) \
    X(EIDRM, 43, 36) \
    X(ENOSTR, 60, 60) \
    X(ENODATA, 61, 61) \
    X(ETIME, 62, 62) \
    X(ENOSR, 63, 63) \
    X(ENOLINK, 67, 67) \
    X(EPROTO, 71, 71) \
    X(EMULTIHOP, 72, 74) \
    X(EBADMSG, 74, 77) \
    X(EOVERFLOW, 75, 139) \
    X(EILSEQ, 84, 138) \
    X(ENOTSOCK, 88, 108) \
    X(EDESTADDRREQ, 89, 121) \
    X(EMSGSIZE, 90, 122) \
    X(EPROTOTYPE, 91, 107) \
    X(ENOPROTOOPT, 92, 109) \
    X(EPROTONOSUPPORT, 93, 123) \
    X(EOPNOTSUPP, 95, 95) \
    X(EAFNOSUPPORT, 97, 106) \
    X(EADDRINUSE, 98, 112) \
    X(EADDRNOTAVAIL, 99, 125) \
    X(ENETDOWN, 100, 115) \
    X(ENETUNREACH, 101, 114) \
    X(ENETRESET, 102, 126) \
    X(ECONNABORTED, 103, 113) \
    X(ECONNRESET, 104, 104) \
    X(ENOBUFS, 105, 105) \
    X(EISCONN, 106, 127) \
    X(ENOTCONN, 107, 128) \
    X(ETIMEDOUT, 110, 116) \
    X(ECONNREFUSED, 111, 111) \
    X(EHOSTUNREACH, 113, 118) \
    X(EALREADY, 114, 120) \
    X(EINPROGRESS, 115, 119) \
    X(ESTALE, 116, 133) \
    X(EDQUOT, 122, 132) \
    X(ECANCELED, 125, 140)

// newlib's errno for a kernel's error number; EIO for one newlib lacks.
int newlibErrorNumber(int kernelError);
