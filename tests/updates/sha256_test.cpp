/*
 * Compares the portable SHA-256 with known digests, once through the one-call function and once
 * through an object fed in two pieces. Both tests draw on one table, so an expected digest is
 * written in a single place. The second test picks its entry by index, which makes the order of
 * the table matter.
 */
#include "updates/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace zelmot {
namespace {

struct DigestCase {
    std::string input;
    const char* digest;
};

// The FIPS 180-4 example messages, the empty message, a million "a" and the lengths around
// the padding boundary (55, 56 and 64 bytes change how many blocks the padding takes).
std::vector<DigestCase> digest_cases() {
    return {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1'000'000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
    };
}

TEST(Sha256Test, KnownDigests) {
    for (const auto& c : digest_cases()) {
        EXPECT_EQ(sha256_hex(c.input), c.digest) << "length " << c.input.size();
    }
}

TEST(Sha256Test, PiecewiseUpdatesGiveTheWholeDigest) {
    // Entry 3 is the 112-byte message, long enough to be cut on either side of the first 64-byte
    // block.
    const std::string text = digest_cases()[3].input;
    // Cuts at 63, 64 and 65 leave a block one byte short, just full, and one byte into the next.
    // The first and last cuts make one of the two updates empty, which must change nothing.
    for (size_t cut : {size_t(0), size_t(1), size_t(63), size_t(64), size_t(65), text.size()}) {
        Sha256 hash;
        hash.update(std::string_view(text).substr(0, cut));
        hash.update(std::string_view(text).substr(cut));
        EXPECT_EQ(hex_lower(hash.finish()), digest_cases()[3].digest) << "cut at " << cut;
    }
}

}  // namespace
}  // namespace zelmot
