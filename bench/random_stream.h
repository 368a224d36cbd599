#pragma once

#include <cstddef>
#include <cstdint>

namespace quorlin::bench {

// A small, fast pseudo-random stream (xoshiro256**, seeded through splitmix64). Its output depends
// on the random seed alone, on every platform and compiler, which is what makes generated trees the
// same byte for byte wherever they are made. No floating point is used anywhere for the same
// reason.
class RandomStream {
public:
    explicit RandomStream(std::uint64_t seed) {
        for (std::uint64_t& word : s_) {
            seed += 0x9e3779b97f4a7c15ULL;
            std::uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
            word = z ^ (z >> 31);
        }
    }

    // A seed for an independent stream, derived from two numbers (a stream seed and an index).
    static std::uint64_t derive(std::uint64_t seed, std::uint64_t index) {
        return RandomStream(seed ^ (index * 0xd1b54a32d192ed03ULL)).next();
    }

    std::uint64_t next() {
        const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
        const std::uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = rotl(s_[3], 45);
        return result;
    }

    // A number in [0, n), n > 0. The modulo bias is far below anything a benchmark can notice.
    std::uint64_t below(std::uint64_t n) { return next() % n; }
    // A number in [low, high].
    std::uint64_t between(std::uint64_t low, std::uint64_t high) {
        return low + below(high - low + 1);
    }
    // True in per_mille out of 1000 draws.
    bool chance(unsigned per_mille) { return below(1000) < per_mille; }

    // Fills size bytes with the stream's output.
    void fill(unsigned char* data, std::size_t size) {
        std::size_t i = 0;
        for (; i + 8 <= size; i += 8) {
            const std::uint64_t word = next();
            for (int b = 0; b < 8; ++b) {
                data[i + static_cast<std::size_t>(b)] = static_cast<unsigned char>(word >> (8 * b));
            }
        }
        if (i < size) {
            std::uint64_t word = next();
            for (; i < size; ++i, word >>= 8) {
                data[i] = static_cast<unsigned char>(word);
            }
        }
    }

private:
    static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

    std::uint64_t s_[4];
};

}  // namespace quorlin::bench
