#include "protocol/document_identity.h"

#include <array>
#include <cstdio>

#include "protocol/decoder_link.h"

namespace {

// The parts of the file's status that tell one document from another.
using IdentityParts = std::array<unsigned long long, 7>;

IdentityParts identityParts(const struct stat& status)
{
    return {static_cast<unsigned long long>(status.st_dev),           static_cast<unsigned long long>(status.st_ino),
            static_cast<unsigned long long>(status.st_size),          static_cast<unsigned long long>(status.st_mtim.tv_sec),
            static_cast<unsigned long long>(status.st_mtim.tv_nsec), static_cast<unsigned long long>(status.st_ctim.tv_sec),
            static_cast<unsigned long long>(status.st_ctim.tv_nsec)};
}

// FNV-1a, 64 bits.
struct IdentityHash {
    unsigned long long value = 14695981039346656037ull;

    void add(const void* bytes, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            value ^= static_cast<const unsigned char*>(bytes)[i];
            value *= 1099511628211ull;
        }
    }
    // Eight bytes, least significant first, whatever the field's type.
    void add(unsigned long long number)
    {
        unsigned char bytes[8];
        for (unsigned char& byte : bytes) {
            byte = static_cast<unsigned char>(number);
            number >>= 8;
        }
        add(bytes, sizeof bytes);
    }
};

} // namespace

std::string documentKey(const struct stat& status, const std::string& path)
{
    IdentityHash hash;
    hash.add(path.size());
    hash.add(path.data(), path.size());
    for (unsigned long long part : identityParts(status))
        hash.add(part);
    // One hash keeps the socket's name short, well within its 108 bytes
    // below a deep folder.
    char digits[17];
    snprintf(digits, sizeof digits, "%016llx", hash.value);
    return "v" + std::to_string(DecoderLink::kVersion) + "-" + digits;
}

bool sameDocument(const struct stat& a, const struct stat& b)
{
    return identityParts(a) == identityParts(b);
}
