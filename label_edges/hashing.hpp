// Hash functions for the tables that number vertices, keyed anew each run so that no input can
// be chosen to make them collide.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string_view>

namespace label_edges {

// Random words for the hashes, drawn anew each run.
class RandomWords {
public:
  RandomWords();
  // The same words wherever `seed` is the same, as the ranks of a job need for one hash.
  explicit RandomWords(std::uint64_t seed) : engine(seed) {}
  std::uint64_t operator()() { return engine(); }

private:
  std::mt19937_64 engine;
};

// Simple tabulation hashing of 64-bit keys: a random word for each byte value at each place,
// xored. For any set of keys, linear probing over its values takes expected constant time an
// operation.
class TabulationHash {
public:
  explicit TabulationHash(RandomWords &random);
  std::uint64_t operator()(std::uint64_t key) const {
    std::uint64_t hash = 0;
    for (unsigned place = 0; place < 8; ++place, key >>= 8)
      hash ^= tables[place][key & 0xff];
    return hash;
  }

private:
  std::uint64_t tables[8][256];
};

// Hashes names: a polynomial in a random point over the prime 2^61-1, with the name's length
// and then its bytes, seven at a time, as coefficients. Two different names of up to L bytes
// get the same value with chance at most L / 2^61 / 7 + 1 / 2^61.
class NameHash {
public:
  explicit NameHash(RandomWords &random) : point(1 + random() % (kPrime - 1)) {}
  std::uint64_t operator()(std::string_view name) const {
    std::uint64_t value = name.size() % kPrime;
    for (std::size_t at = 0; at < name.size(); at += 7) {
      std::uint64_t chunk = 0;
      std::memcpy(&chunk, name.data() + at, std::min<std::size_t>(7, name.size() - at));
      value = add(times(value, point), chunk);
    }
    return value;
  }

private:
  static constexpr std::uint64_t kPrime = (std::uint64_t{1} << 61) - 1;
  const std::uint64_t point;

  static std::uint64_t add(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t sum = a + b; // both below 2^61
    return sum >= kPrime ? sum - kPrime : sum;
  }
  static std::uint64_t times(std::uint64_t a, std::uint64_t b) {
    __extension__ using Wide = unsigned __int128;
    const Wide product = Wide{a} * b;
    return add(static_cast<std::uint64_t>(product) & kPrime,
               static_cast<std::uint64_t>(product >> 61));
  }
};

} // namespace label_edges
