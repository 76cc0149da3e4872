#pragma once
#include <cstddef>
#include <cstdint>

// What stat64() reports, read from the kernel's record. On ARM's old ABI a
// long long is aligned to 4 bytes, not 8, so the record is laid out unlike
// an EABI compiler's struct of the same fields: read by offset instead.
struct KernelStat {
    static constexpr size_t kRecordSize = 96;

    uint64_t device = 0;
    uint64_t inode = 0;
    uint32_t mode = 0;
    uint32_t links = 0;
    uint32_t user = 0;
    uint32_t group = 0;
    uint64_t specialDevice = 0;
    int64_t size = 0;
    uint32_t blockSize = 0;
    uint64_t blocks = 0;
    uint32_t accessed = 0;
    uint32_t modified = 0;
    uint32_t changed = 0;
    // Linux 2.4 leaves these 0; later kernels fill them.
    uint32_t modifiedNanoseconds = 0;
    uint32_t changedNanoseconds = 0;

    // From the kRecordSize bytes the kernel wrote.
    static KernelStat fromRecord(const unsigned char* record);
};
