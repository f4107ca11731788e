// CryptProtectData and CryptUnprotectData: AES-256-GCM under the user's key,
// the key from the Secret Service or from the user's key file.
#include "crypt32.h"
#include "protect_p.h"

#include "win32/memory.h"

#include <libsecret/secret.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lh::crypt32 {

namespace {

constexpr uint8_t kMagic[4] = {'L', 'H', 'D', 'P'};
constexpr uint8_t kVersion = 1;
// Magic (4), version (1), store (1) and description length (2); the description starts right
// after.
constexpr std::size_t kFixedHead = 8;
constexpr std::size_t kNonce = 12;
constexpr std::size_t kTag = 16;

// Clears a key or a plain text when it goes out of scope.
template <class T>
struct Wipe {
    // Only a reference is held, so the buffer must be declared before its Wipe. Locals are
    // destroyed in reverse order, which clears the buffer while it still exists, on early returns
    // too.
    T& buffer;
    ~Wipe() {
        if (!buffer.empty())
            OPENSSL_cleanse(buffer.data(), buffer.size() * sizeof(buffer[0]));
    }
};

// Runs one AES-256-GCM pass in either direction. The tag is written when encrypting and read when
// decrypting. When decrypting, out is filled before the tag is checked, so after false the caller
// must discard what is there.
bool gcm(bool encrypt, const Key& key, const uint8_t* nonce, const std::vector<uint8_t>& aad, const uint8_t* in,
         std::size_t size, uint8_t* out, uint8_t* tag) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx)
        return false;
    int n = 0;
    // The cipher is chosen first without a key, because the nonce length has to be set before the
    // nonce itself is given. Additional data goes in with a null output, ahead of the text.
    bool ok = EVP_CipherInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr, encrypt ? 1 : 0) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, kNonce, nullptr) == 1 &&
              EVP_CipherInit_ex(ctx, nullptr, nullptr, key.data(), nonce, encrypt ? 1 : 0) == 1 &&
              (aad.empty() || EVP_CipherUpdate(ctx, nullptr, &n, aad.data(), static_cast<int>(aad.size())) == 1);
    // Empty text skips this step; the tag then covers the additional data alone.
    if (ok && size)
        ok = EVP_CipherUpdate(ctx, out, &n, in, static_cast<int>(size)) == 1;
    // The expected tag must be in place before the final call, which does the comparison.
    if (ok && !encrypt)
        ok = EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTag, tag) == 1;
    if (ok)
        ok = EVP_CipherFinal_ex(ctx, out + size, &n) == 1;
    // The tag exists only once the final call has completed.
    if (ok && encrypt)
        ok = EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTag, tag) == 1;
    EVP_CIPHER_CTX_free(ctx);
    return ok;
}

// Joins the head and the entropy into the data that is authenticated but not stored sealed. The
// head holds the description length, so bytes cannot move between description and entropy
// unnoticed. Empty entropy and no entropy give the same result.
std::vector<uint8_t> additionalData(const uint8_t* head, std::size_t headSize, const uint8_t* entropy,
                                    std::size_t entropySize) {
    std::vector<uint8_t> aad(head, head + headSize);
    if (entropySize)
        aad.insert(aad.end(), entropy, entropy + entropySize);
    return aad;
}

// ---- where the key lives ----

std::string configFolder() {
    // A relative path is ignored here and for HOME below; otherwise the key's place would depend
    // on the working directory.
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && x[0] == '/')
        return std::string(x) + "/lumenharbor";
    const char* home = std::getenv("HOME");
    std::string h = home && home[0] == '/' ? home : "";
    if (h.empty())
        if (const passwd* pw = getpwuid(geteuid()))
            h = pw->pw_dir;
    return h + "/.config/lumenharbor";
}

// Reads a key file that only this user owns and reads; ERROR_FILE_NOT_FOUND when there is none.
DWORD readKeyFile(const std::string& path, Key& key) {
    // O_NOFOLLOW makes the open fail when the last path component is a link, and that failure is
    // reported as access denied, not as a missing file.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
    struct stat st;
    DWORD e = ERROR_SUCCESS;
    // The checks use the open descriptor, not the path, so the file checked is the file read. The
    // mask 077 covers all group and other bits: 0640 leaves 040 and is refused, 0600 leaves 0.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0)
        e = ERROR_ACCESS_DENIED;
    else if (st.st_size != static_cast<off_t>(key.size()) || ::read(fd, key.data(), key.size()) != static_cast<ssize_t>(key.size()))
        e = ERROR_INVALID_DATA;
    ::close(fd);
    // A short read may have left part of a key in the buffer.
    if (e)
        OPENSSL_cleanse(key.data(), key.size());
    return e;
}

// The user's file key, made on first use: written to a private temporary file
// and linked into place, so a reader never sees half a key and two first users
// agree on one key.
DWORD fileKey(Key& key) {
    // The lock orders the threads of this process; between processes it is the link below that
    // settles who is first.
    static std::mutex m;
    std::lock_guard lock(m);
    std::string folder = configFolder();
    std::string path = folder + "/protect.key";
    DWORD e = readKeyFile(path, key);
    // Only a missing file leads on to making a key. A file that is refused or has the wrong size
    // is reported and left alone, since replacing it would make the blobs sealed with it
    // unreadable.
    if (e != ERROR_FILE_NOT_FOUND)
        return e;
    // For "/home/ann/.config/lumenharbor" this is "/home/ann/.config". Its mkdir result is not
    // looked at, because the folder often exists already and a real failure shows in the next
    // mkdir.
    std::string parent = folder.substr(0, folder.rfind('/'));
    ::mkdir(parent.c_str(), 0700);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return ERROR_PATH_NOT_FOUND;
    Key fresh;
    if (RAND_bytes(fresh.data(), static_cast<int>(fresh.size())) != 1)
        return ERROR_NOT_ENOUGH_MEMORY;
    // mkostemp replaces the X's in place, so tmp then holds the real name. The file sits beside
    // its target because a hard link cannot cross file systems.
    std::string tmp = path + ".XXXXXX";
    int fd = mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) {
        OPENSSL_cleanse(fresh.data(), fresh.size());
        return ERROR_ACCESS_DENIED;
    }
    // The data is flushed before the file gets its final name, so that name is not given to a key
    // that has yet to be written out.
    bool written = fchmod(fd, 0600) == 0 && ::write(fd, fresh.data(), fresh.size()) == static_cast<ssize_t>(fresh.size()) &&
                   fsync(fd) == 0;
    ::close(fd);
    OPENSSL_cleanse(fresh.data(), fresh.size());
    // link fails when the name exists, where rename would replace the file and drop a key another
    // process may already have used.
    int linked = written ? ::link(tmp.c_str(), path.c_str()) : -1;
    // Saved at once, since unlink may change errno.
    int linkErrno = errno;
    ::unlink(tmp.c_str());
    // EEXIST means that another process was first; its key is then read below like our own.
    if (!written || (linked != 0 && linkErrno != EEXIST))
        return ERROR_CANTWRITE;
    // Ours or another process's, whichever was linked first.
    return readKeyFile(path, key);
}

const SecretSchema* schema() {
    // The null name ends the attribute list. Lookups and storing both use this schema and its one
    // attribute, so changing either would hide keys stored earlier.
    static const SecretSchema s = {"org.lumenharbor.DataProtection",
                                   SECRET_SCHEMA_NONE,
                                   {{"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                   0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &s;
}

// Looks only for signs of a bus, the address variable or a socket named "bus" in the runtime
// folder, and does not connect. An answer of true therefore does not mean that a Secret Service
// runs.
bool sessionBusPresent(std::string* why) {
    if (const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS"); a && *a)
        return true;
    if (const char* r = std::getenv("XDG_RUNTIME_DIR"); r && *r) {
        struct stat st;
        if (stat((std::string(r) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
            return true;
    }
    if (why)
        *why = "no session bus (DBUS_SESSION_BUS_ADDRESS is not set)";
    return false;
}

// Accepts lower case only, which is what secretServiceKey writes; 'f' gives 15 and other
// characters give -1.
int hexValue(char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// The user's key in the Secret Service, stored there on first use.
DWORD secretServiceKey(Key& key, bool uiForbidden) {
    std::string why;
    if (!sessionBusPresent(&why))
        return ERROR_NOT_SUPPORTED;
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (!service) {
        if (error)
            g_error_free(error);
        return ERROR_NOT_SUPPORTED;
    }
    DWORD result = ERROR_SUCCESS;
    GHashTable* attributes = secret_attributes_build(schema(), "purpose", "user-key", nullptr);
    // Unlocking may bring up a prompt, so it is asked for only when the caller allows one.
    auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_LOAD_SECRETS | (uiForbidden ? 0 : SECRET_SEARCH_UNLOCK));
    GList* items = secret_service_search_sync(service, schema(), attributes, flags, nullptr, &error);
    if (error) {
        g_error_free(error);
        error = nullptr;
        result = ERROR_NOT_SUPPORTED;
    } else if (items) {
        auto* item = static_cast<SecretItem*>(items->data);
        // A locked item is still found but has no secret to give, so value may be null here.
        SecretValue* value = secret_item_get_secret(item);
        gsize length = 0;
        const char* text = value ? secret_value_get(value, &length) : nullptr;
        if (!text)
            result = ERROR_ACCESS_DENIED;  // locked, and no prompt was allowed
        else if (length != key.size() * 2)
            result = ERROR_INVALID_DATA;
        else
            for (std::size_t i = 0; i < key.size() && !result; ++i) {
                // Two digits make one byte, high half first: "3f" gives 3 * 16 + 15 = 63. The
                // first bad digit ends the loop through result.
                int hi = hexValue(text[2 * i]), lo = hexValue(text[2 * i + 1]);
                if (hi < 0 || lo < 0)
                    result = ERROR_INVALID_DATA;
                else
                    key[i] = static_cast<uint8_t>(hi * 16 + lo);
            }
        if (value)
            secret_value_unref(value);
        g_list_free_full(items, g_object_unref);
    } else {
        // Storing into a locked or absent default collection could prompt, so without permission
        // the call has to stop here. A collection that cannot be fetched counts as locked.
        if (uiForbidden) {
            SecretCollection* collection =
                secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
            bool locked = !collection || secret_collection_get_locked(collection);
            if (collection)
                g_object_unref(collection);
            if (error) {
                g_error_free(error);
                error = nullptr;
            }
            if (locked)
                result = ERROR_ACCESS_DENIED;
        }
        if (!result) {
            // On failure the code below still runs, but the test of result keeps the unfilled key
            // from being stored.
            if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1)
                result = ERROR_NOT_ENOUGH_MEMORY;
            std::string hex;
            static const char* digits = "0123456789abcdef";
            for (uint8_t b : key) {
                hex += digits[b >> 4];
                hex += digits[b & 15];
            }
            // The password call takes a null-terminated string and raw key bytes may contain
            // zeros, so the 32 bytes are stored as 64 hex digits.
            if (!result && !secret_password_storev_sync(schema(), attributes, SECRET_COLLECTION_DEFAULT,
                                                        "Lumenharbor protected data key", hex.c_str(), nullptr,
                                                        &error)) {
                result = ERROR_CANTWRITE;
            }
            OPENSSL_cleanse(hex.data(), hex.size());
            if (error)
                g_error_free(error);
        }
    }
    g_hash_table_unref(attributes);
    g_object_unref(service);
    // The key may be partly decoded, or new but not stored; a blob sealed under such a key could
    // not be opened again.
    if (result)
        OPENSSL_cleanse(key.data(), key.size());
    return result;
}

// The store new blobs use.
Store chosenStore() {
    // Other values of the variable are ignored. A forced store is not tested for availability, so
    // "secret-service" without a service makes the call fail and does not fall back to the file.
    const char* forced = std::getenv("LH_PROTECT_STORE");
    if (forced && std::strcmp(forced, "file") == 0)
        return Store::File;
    if (forced && std::strcmp(forced, "secret-service") == 0)
        return Store::SecretService;
    return secretServiceAvailable(nullptr) ? Store::SecretService : Store::File;
}

// The file store has nothing to prompt for, so uiForbidden matters only for the Secret Service.
DWORD keyOf(Store store, Key& key, bool uiForbidden) {
    return store == Store::File ? fileKey(key) : secretServiceKey(key, uiForbidden);
}

BOOL failWith(DWORD e) {
    SetLastError(e);
    return FALSE;
}

// A fixed local block's address: the caller frees it with LocalFree(GlobalHandle(p)).
void* allocateOut(std::size_t size) {
    // An empty result still gets a block of one byte, so null means only that allocation failed.
    HLOCAL h = LocalAlloc(LMEM_FIXED, size ? size : 1);
    return h ? LocalLock(h) : nullptr;
}

void freeOut(void* p) {
    if (p)
        LocalFree(GlobalHandle(p));
}

bool copyOut(const uint8_t* data, std::size_t size, DATA_BLOB* out) {
    // The size stays 0 until the bytes are in place, so a failed allocation leaves an empty blob
    // and not a size without data.
    out->cbData = 0;
    out->pbData = static_cast<BYTE*>(allocateOut(size));
    if (!out->pbData)
        return false;
    if (size)
        std::memcpy(out->pbData, data, size);
    out->cbData = static_cast<DWORD>(size);
    return true;
}

}  // namespace

// The size is tested before any byte is read. Success guarantees the whole fixed head, on which
// open relies when it reads the length in bytes 6 and 7.
std::optional<Store> blobStore(const uint8_t* blob, std::size_t size) {
    if (!blob || size < kFixedHead || std::memcmp(blob, kMagic, 4) != 0 || blob[4] != kVersion)
        return std::nullopt;
    if (blob[5] != static_cast<uint8_t>(Store::File) && blob[5] != static_cast<uint8_t>(Store::SecretService))
        return std::nullopt;
    return static_cast<Store>(blob[5]);
}

// Builds the blob in one buffer and encrypts straight into it. With a one-character description
// and 4 data bytes, the head ends at 10, the nonce at 22, the sealed bytes at 26 and the tag at
// 42.
std::optional<std::vector<uint8_t>> seal(const Key& key, Store store, const uint8_t* data, std::size_t size,
                                         const std::u16string& description, const uint8_t* entropy,
                                         std::size_t entropySize) {
    std::size_t descBytes = description.size() * 2;
    // The length field has 16 bits, so a description may have at most 32767 UTF-16 units. The
    // limit on size keeps the int casts in gcm in range.
    if (descBytes > 0xFFFF || size > 0x7FFFFFFF - 1024)
        return std::nullopt;
    std::vector<uint8_t> blob(kFixedHead + descBytes + kNonce + size + kTag);
    std::memcpy(blob.data(), kMagic, 4);
    blob[4] = kVersion;
    blob[5] = static_cast<uint8_t>(store);
    blob[6] = static_cast<uint8_t>(descBytes & 0xFF);
    blob[7] = static_cast<uint8_t>(descBytes >> 8);
    for (std::size_t i = 0; i < description.size(); ++i) {
        blob[kFixedHead + 2 * i] = static_cast<uint8_t>(description[i] & 0xFF);
        blob[kFixedHead + 2 * i + 1] = static_cast<uint8_t>(description[i] >> 8);
    }
    std::size_t headSize = kFixedHead + descBytes;
    uint8_t* nonce = blob.data() + headSize;
    // A fresh nonce for each blob is essential: GCM loses its protection when a nonce is used
    // twice under one key.
    if (RAND_bytes(nonce, kNonce) != 1)
        return std::nullopt;
    // The head must be complete by now, since open rebuilds this data from the finished blob.
    auto aad = additionalData(blob.data(), headSize, entropy, entropySize);
    if (!gcm(true, key, nonce, aad, data, size, nonce + kNonce, nonce + kNonce + size))
        return std::nullopt;
    return blob;
}

// Checks the layout, then decrypts and authenticates. The caller picks the key, normally by the
// store that blobStore reports.
std::optional<Opened> open(const Key& key, const uint8_t* blob, std::size_t size, const uint8_t* entropy,
                           std::size_t entropySize) {
    if (!blobStore(blob, size))
        return std::nullopt;
    std::size_t descBytes = blob[6] | (static_cast<std::size_t>(blob[7]) << 8);
    // UTF-16 has an even byte count. The size test must come before the subtraction below, which
    // would otherwise wrap around; a 42-byte blob with a 2-byte description leaves 42 - 10 - 12 -
    // 16 = 4 sealed bytes.
    if (descBytes % 2 || size < kFixedHead + descBytes + kNonce + kTag)
        return std::nullopt;
    std::size_t headSize = kFixedHead + descBytes;
    std::size_t sealed = size - headSize - kNonce - kTag;
    const uint8_t* nonce = blob + headSize;
    // Copied because gcm takes a writable tag pointer for both directions.
    std::vector<uint8_t> tag(nonce + kNonce + sealed, nonce + kNonce + sealed + kTag);
    Opened result;
    // The spare bytes keep the output pointer valid for an empty secret; they are cut off after
    // decryption.
    result.data.resize(sealed + 16);
    auto aad = additionalData(blob, headSize, entropy, entropySize);
    if (!gcm(false, key, nonce, aad, nonce + kNonce, sealed, result.data.data(), tag.data())) {
        // Decrypted bytes are already here when the tag proves wrong, and they must not get out.
        OPENSSL_cleanse(result.data.data(), result.data.size());
        return std::nullopt;
    }
    result.data.resize(sealed);
    for (std::size_t i = 0; i < descBytes / 2; ++i)
        result.description += static_cast<char16_t>(blob[kFixedHead + 2 * i] | (blob[kFixedHead + 2 * i + 1] << 8));
    return result;
}

// Asks the service itself, over the bus, and waits for the answer. chosenStore calls this for each
// new blob unless the store is forced.
bool secretServiceAvailable(std::string* why) {
    if (!sessionBusPresent(why))
        return false;
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    bool ok = service != nullptr;
    if (ok) {
        // The bus answers; the service only when it can list its collections.
        ok = secret_service_load_collections_sync(service, nullptr, &error);
        g_object_unref(service);
    }
    if (!ok && why)
        *why = std::string("no Secret Service on the session bus: ") + (error ? error->message : "no answer");
    if (error)
        g_error_free(error);
    return ok;
}

}  // namespace lh::crypt32

using namespace lh::crypt32;

extern "C" {

// Checks the arguments, picks the store, gets its key, seals and copies the blob out. The reserved
// pointer and the prompt structure are ignored.
BOOL WINAPI CryptProtectData(DATA_BLOB* pDataIn, LPCWSTR szDataDescr, DATA_BLOB* pOptionalEntropy, LPVOID,
                             CRYPTPROTECT_PROMPTSTRUCT*, DWORD dwFlags, DATA_BLOB* pDataOut) {
    if (!pDataIn || !pDataOut || (pDataIn->cbData && !pDataIn->pbData) ||
        (pOptionalEntropy && pOptionalEntropy->cbData && !pOptionalEntropy->pbData))
        return failWith(ERROR_INVALID_PARAMETER);
    if (dwFlags & CRYPTPROTECT_LOCAL_MACHINE)
        return failWith(ERROR_NOT_SUPPORTED);
    std::u16string description;
    // A null description is stored like an empty one, with length 0.
    if (szDataDescr)
        for (LPCWSTR p = szDataDescr; *p; ++p)
            description += static_cast<char16_t>(*p);
    Store store = chosenStore();
    Key key{};
    // Placed before the key is fetched, so each return from here on clears it.
    Wipe<Key> wipeKey{key};
    if (DWORD e = keyOf(store, key, dwFlags & CRYPTPROTECT_UI_FORBIDDEN))
        return failWith(e);
    auto blob = seal(key, store, pDataIn->pbData, pDataIn->cbData, description,
                     pOptionalEntropy ? pOptionalEntropy->pbData : nullptr, pOptionalEntropy ? pOptionalEntropy->cbData : 0);
    if (!blob)
        return failWith(ERROR_INVALID_DATA);
    if (!copyOut(blob->data(), blob->size(), pDataOut))
        return failWith(ERROR_NOT_ENOUGH_MEMORY);
    return TRUE;
}

// Reverses CryptProtectData, with the store taken from the blob and not from chosenStore. If the
// key file is gone, keyOf makes a new one, and the blob then fails to authenticate with
// ERROR_INVALID_DATA.
BOOL WINAPI CryptUnprotectData(DATA_BLOB* pDataIn, LPWSTR* ppszDataDescr, DATA_BLOB* pOptionalEntropy, LPVOID,
                               CRYPTPROTECT_PROMPTSTRUCT*, DWORD dwFlags, DATA_BLOB* pDataOut) {
    // Cleared before the checks, so a caller may test the pointer after any failure.
    if (ppszDataDescr)
        *ppszDataDescr = nullptr;
    if (!pDataIn || !pDataOut || (pDataIn->cbData && !pDataIn->pbData) ||
        (pOptionalEntropy && pOptionalEntropy->cbData && !pOptionalEntropy->pbData))
        return failWith(ERROR_INVALID_PARAMETER);
    auto store = blobStore(pDataIn->pbData, pDataIn->cbData);
    if (!store)
        return failWith(ERROR_INVALID_DATA);
    Key key{};
    Wipe<Key> wipeKey{key};
    if (DWORD e = keyOf(*store, key, dwFlags & CRYPTPROTECT_UI_FORBIDDEN))
        return failWith(e);
    auto opened = open(key, pDataIn->pbData, pDataIn->cbData, pOptionalEntropy ? pOptionalEntropy->pbData : nullptr,
                       pOptionalEntropy ? pOptionalEntropy->cbData : 0);
    if (!opened)
        return failWith(ERROR_INVALID_DATA);
    // Declared after opened, so the plain text is cleared before the vector is released. The copy
    // handed out is the caller's to clear.
    Wipe<std::vector<uint8_t>> wipeData{opened->data};
    if (!copyOut(opened->data.data(), opened->data.size(), pDataOut))
        return failWith(ERROR_NOT_ENOUGH_MEMORY);
    if (ppszDataDescr) {
        std::size_t n = opened->description.size();
        auto* text = static_cast<LPWSTR>(allocateOut((n + 1) * sizeof(WCHAR)));
        if (!text) {
            // The caller gets both results or neither, so the plain text already copied out is
            // cleared and freed.
            OPENSSL_cleanse(pDataOut->pbData, pDataOut->cbData);
            freeOut(pDataOut->pbData);
            pDataOut->pbData = nullptr;
            pDataOut->cbData = 0;
            return failWith(ERROR_NOT_ENOUGH_MEMORY);
        }
        for (std::size_t i = 0; i < n; ++i)
            text[i] = static_cast<WCHAR>(opened->description[i]);
        text[n] = 0;
        *ppszDataDescr = text;
    }
    return TRUE;
}

}  // extern "C"
