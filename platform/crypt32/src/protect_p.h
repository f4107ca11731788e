// The blob format and the sealing under a given key, apart from where the key
// lives, for the tests and the fuzz target.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lh::crypt32 {

#define LH_CRYPT32_INTERNAL __attribute__((visibility("default")))

using Key = std::array<uint8_t, 32>;

enum class Store : uint8_t { File = 1, SecretService = 2 };

struct Opened {
    std::vector<uint8_t> data;
    std::u16string description;
};

// The store a blob's key lives in, or nullopt when the header is not ours.
LH_CRYPT32_INTERNAL std::optional<Store> blobStore(const uint8_t* blob, std::size_t size);
LH_CRYPT32_INTERNAL std::optional<std::vector<uint8_t>> seal(const Key& key, Store store, const uint8_t* data,
                                                            std::size_t size, const std::u16string& description,
                                                            const uint8_t* entropy, std::size_t entropySize);
// nullopt for a blob that is not well formed or does not authenticate.
LH_CRYPT32_INTERNAL std::optional<Opened> open(const Key& key, const uint8_t* blob, std::size_t size,
                                              const uint8_t* entropy, std::size_t entropySize);

// Whether a Secret Service answers on the session bus; `why` says why not.
LH_CRYPT32_INTERNAL bool secretServiceAvailable(std::string* why);

}  // namespace lh::crypt32
