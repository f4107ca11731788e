// Protected blobs come back from a settings file a user may edit: whatever the
// bytes, opening them must not read outside them, and what opens must be what
// was sealed.
#include "CryptProtectFuzz.h"

#include "protect_p.h"

#include <cstdlib>

namespace lh::crypt32 {

namespace {

Key fuzzKey() {
    Key k{};
    for (std::size_t i = 0; i < k.size(); ++i)
        k[i] = static_cast<uint8_t>(i * 7 + 1);
    return k;
}

}  // namespace

int fuzzProtectedBlob(const uint8_t* data, size_t size) {
    const Key key = fuzzKey();
    // The first byte, when there is one, splits the input into entropy and blob.
    size_t entropy = size ? data[0] % 4 : 0;
    if (size < 1 + entropy)
        return 0;
    const uint8_t* blob = data + 1 + entropy;
    size_t blobSize = size - 1 - entropy;
    auto opened = open(key, blob, blobSize, data + 1, entropy);
    if (!opened)
        return 0;
    auto store = blobStore(blob, blobSize);
    if (!store)
        abort();
    auto again = seal(key, *store, opened->data.data(), opened->data.size(), opened->description, data + 1, entropy);
    if (!again)
        abort();
    auto reopened = open(key, again->data(), again->size(), data + 1, entropy);
    if (!reopened || reopened->data != opened->data || reopened->description != opened->description)
        abort();
    return 0;
}

}  // namespace lh::crypt32
