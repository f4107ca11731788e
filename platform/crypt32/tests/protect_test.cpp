// Protected data: round trips through the user's key file, what a changed blob
// or a wrong key file gives, and the Secret Service when one runs.
#include "CryptProtectFuzz.h"
#include "corpus_replay.h"
#include "crypt32.h"
#include "protect_p.h"

#include "win32.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// XDG_CONFIG_HOME must be set, since a path cannot be built from null, and absolute, since the
// library ignores a relative value and would use another file.
fs::path keyFile() { return fs::path(std::getenv("XDG_CONFIG_HOME")) / "lumenharbor" / "protect.key"; }

// A file that cannot be opened gives an empty vector.
std::vector<uint8_t> bytesOf(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The blob points into the string without copying, so the string must outlive it and keep its
// size; hence the non-const reference.
DATA_BLOB blobOf(std::string& s) { return {static_cast<DWORD>(s.size()), reinterpret_cast<BYTE*>(s.data())}; }

// Protects `text`; the blob's bytes, or empty with the error in `error`.
std::vector<uint8_t> protect(std::string text, const char16_t* description = nullptr, std::string entropy = "",
                             DWORD* error = nullptr) {
    DATA_BLOB in = blobOf(text), ent = blobOf(entropy), out{};
    // Empty entropy is passed as a null pointer, so these tests do not cover a blob structure of
    // length 0.
    if (!CryptProtectData(&in, reinterpret_cast<LPCWSTR>(description), entropy.empty() ? nullptr : &ent, nullptr,
                          nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
        if (error)
            *error = GetLastError();
        return {};
    }
    // Copied first, because the block belongs to the caller and is freed on the next line.
    std::vector<uint8_t> blob(out.pbData, out.pbData + out.cbData);
    LocalFree(GlobalHandle(out.pbData));
    return blob;
}

// On failure only ok and error carry meaning; the texts stay empty.
struct Unprotected {
    bool ok = false;
    DWORD error = 0;
    std::string text;
    std::u16string description;
};

// Takes the blob by value because DATA_BLOB needs a writable pointer, and so the caller's bytes
// stay as they were for the next attempt.
Unprotected unprotect(std::vector<uint8_t> blob, std::string entropy = "") {
    DATA_BLOB in{static_cast<DWORD>(blob.size()), blob.data()}, ent = blobOf(entropy), out{};
    LPWSTR description = nullptr;
    Unprotected r;
    r.ok = CryptUnprotectData(&in, &description, entropy.empty() ? nullptr : &ent, nullptr, nullptr,
                              CRYPTPROTECT_UI_FORBIDDEN, &out) != FALSE;
    if (!r.ok) {
        r.error = GetLastError();
        return r;
    }
    r.text.assign(reinterpret_cast<char*>(out.pbData), out.cbData);
    // The description ends at its terminator, unlike the data, whose length comes from cbData and
    // which may contain zeros.
    for (LPWSTR p = description; p && *p; ++p)
        r.description += static_cast<char16_t>(*p);
    LocalFree(GlobalHandle(out.pbData));
    if (description)
        LocalFree(GlobalHandle(description));
    return r;
}

// Forces the file store, so the results do not depend on a keyring on the machine, and removes the
// key file, so each test starts as a first use.
class ProtectFile : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("LH_PROTECT_STORE", "file", 1);
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing.
        fs::remove(keyFile(), ec);
    }
    void TearDown() override { unsetenv("LH_PROTECT_STORE"); }
};

TEST_F(ProtectFile, RoundTripThroughTheKeyFile) {
    auto blob = protect("hunter2 secret", u"Upload password", "www.site");
    ASSERT_FALSE(blob.empty());
    // The key file was made private; the blob holds no plain text.
    struct stat st;
    ASSERT_EQ(stat(keyFile().c_str(), &st), 0);
    // Masking with 0777 drops the file type bits, which st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    std::string asText(blob.begin(), blob.end());
    EXPECT_EQ(asText.find("hunter2"), std::string::npos);

    auto back = unprotect(blob, "www.site");
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_EQ(back.text, "hunter2 secret");
    EXPECT_EQ(back.description, u"Upload password");

    // Two blobs of one text differ (fresh nonces) and the key is not made again.
    auto key = bytesOf(keyFile());
    // Compared with the key bytes read just before: a second call has to reuse the key file, or
    // the first blob would be lost.
    EXPECT_NE(protect("hunter2 secret", u"Upload password", "www.site"), blob);
    EXPECT_EQ(bytesOf(keyFile()), key);
    // An empty secret round-trips too.
    auto empty = unprotect(protect(""));
    EXPECT_TRUE(empty.ok);
    EXPECT_EQ(empty.text, "");
}

TEST_F(ProtectFile, ChangedCutOrForeignBlobsAreRefused) {
    auto blob = protect("pass", u"d", "entropy");
    ASSERT_FALSE(blob.empty());
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string entropy;
    };
    std::vector<Case> cases;
    // The blob has 42 bytes: head 8, description 2, nonce 12, sealed 4, tag 16. The offsets hit
    // the store (1 becomes 0), the description length (2 becomes 3, which is odd), the
    // description, the nonce, the first sealed byte (22) and the last tag byte (41).
    for (std::size_t at : {std::size_t{5}, std::size_t{6}, std::size_t{8}, std::size_t{11}, blob.size() - 20,
                           blob.size() - 1}) {
        auto changed = blob;
        changed[at] ^= 0x01;
        cases.push_back({"byte changed", changed, "entropy"});
    }
    // One byte less still passes the size test, so the tag, now read one byte early, has to catch
    // it. The bare header fails earlier, as this description needs at least 38 bytes.
    cases.push_back({"cut", std::vector<uint8_t>(blob.begin(), blob.end() - 1), "entropy"});
    cases.push_back({"header only", std::vector<uint8_t>(blob.begin(), blob.begin() + 8), "entropy"});
    cases.push_back({"other entropy", blob, "entropx"});
    cases.push_back({"no entropy", blob, ""});
    cases.push_back({"not a blob", std::vector<uint8_t>{'p', 'a', 's', 's'}, ""});
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = unprotect(c.bytes, c.entropy);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, static_cast<DWORD>(ERROR_INVALID_DATA));
    }
    // A new key (the old file lost) cannot open the old blob.
    fs::remove(keyFile());
    // With no file there, unprotect makes a new key, so the failure comes from the tag and not
    // from a missing file.
    EXPECT_FALSE(unprotect(blob, "entropy").ok);
}

TEST_F(ProtectFile, KeyFileOthersMayReadOrOwnIsRefusedAndKept) {
    auto blob = protect("pass");
    ASSERT_FALSE(blob.empty());
    const auto key = bytesOf(keyFile());
    // Each case spoils the key file and then restores it, so the cases can share one key and one
    // blob.
    struct Case {
        const char* what;
        void (*spoil)();
        void (*mend)();
    } cases[] = {
        {"mode 0644", [] { chmod(keyFile().c_str(), 0644); }, [] { chmod(keyFile().c_str(), 0600); }},
        {"mode 0640", [] { chmod(keyFile().c_str(), 0640); }, [] { chmod(keyFile().c_str(), 0600); }},
        {"a link",
         [] {
             // The target keeps its owner, mode 0600 and correct content, so the link is the only
             // thing to refuse.
             fs::rename(keyFile(), keyFile().string() + ".real");
             fs::create_symlink(keyFile().string() + ".real", keyFile());
         },
         [] {
             fs::remove(keyFile());
             fs::rename(keyFile().string() + ".real", keyFile());
         }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil();
        DWORD error = 0;
        // Protecting must fail as well; falling back to a new key would overwrite the file under
        // test.
        EXPECT_TRUE(protect("other", nullptr, "", &error).empty());
        EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
        auto r = unprotect(blob);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
        c.mend();
        EXPECT_EQ(bytesOf(keyFile()), key) << "the refused key file was replaced";
        // Opening the old blob shows that the file was only refused, not damaged.
        EXPECT_TRUE(unprotect(blob).ok);
    }
}

TEST_F(ProtectFile, KeyFileOfAnotherOwnerIsRefused) {
    auto blob = protect("pass");
    ASSERT_FALSE(blob.empty());
    // Giving a file away normally takes root. The group value -1 leaves the group unchanged, and
    // for root the file still opens, so the refusal comes from the owner check.
    if (chown(keyFile().c_str(), 65534, static_cast<gid_t>(-1)) != 0)
        GTEST_SKIP() << "cannot give the key file to another user here (not root)";
    auto r = unprotect(blob);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // Restored under ASSERT, since the last check is meaningless while the file has the wrong
    // owner.
    ASSERT_EQ(chown(keyFile().c_str(), geteuid(), static_cast<gid_t>(-1)), 0);
    EXPECT_TRUE(unprotect(blob).ok);
}

TEST_F(ProtectFile, FirstUsersAtOnceAgreeOnOneKey) {
    std::vector<std::vector<uint8_t>> blobs(8);
    std::vector<std::thread> threads;
    // SetUp removed the key, so the threads compete to make it. Each writes only its own element
    // of a vector that does not grow, so no lock is needed here.
    for (std::size_t i = 0; i < blobs.size(); ++i)
        threads.emplace_back([&, i] { blobs[i] = protect("secret " + std::to_string(i)); });
    for (auto& t : threads)
        t.join();
    // A blob sealed under a key that did not end up in the file would fail here, after the threads
    // are done.
    for (std::size_t i = 0; i < blobs.size(); ++i) {
        auto r = unprotect(blobs[i]);
        ASSERT_TRUE(r.ok) << i;
        EXPECT_EQ(r.text, "secret " + std::to_string(i));
    }
}

// Both refusals come before a store is chosen, so this test needs neither the fixture nor a key.
TEST(ProtectArguments, BadArgumentsAndMachineScopeAreRefused) {
    DATA_BLOB out{};
    EXPECT_FALSE(CryptProtectData(nullptr, nullptr, nullptr, nullptr, nullptr, 0, &out));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    std::string s = "x";
    DATA_BLOB in = blobOf(s);
    EXPECT_FALSE(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_LOCAL_MACHINE, &out));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
}

TEST(ProtectSecretService, RoundTripWhenOneRuns) {
    std::string why;
    if (!lh::crypt32::secretServiceAvailable(&why))
        GTEST_SKIP() << why;
    // Forced, so that a failure in the service shows as an error and not as a blob from the file
    // store.
    setenv("LH_PROTECT_STORE", "secret-service", 1);
    auto blob = protect("through the keyring");
    // Unset before the first ASSERT, which would leave the test and pass the setting on to later
    // ones. Opening does not need it, because the blob names its store.
    unsetenv("LH_PROTECT_STORE");
    ASSERT_FALSE(blob.empty());
    EXPECT_EQ(lh::crypt32::blobStore(blob.data(), blob.size()), lh::crypt32::Store::SecretService);
    auto r = unprotect(blob);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.text, "through the keyring");
}

TEST(ProtectFuzzCorpus, SeedsReplay) {
    lh::testing::replayCorpus(LH_CRYPTPROTECT_CORPUS, "blob", &lh::crypt32::fuzzProtectedBlob);
}

}  // namespace
