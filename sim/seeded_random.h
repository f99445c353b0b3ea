#pragma once

#include <cstdint>

namespace zarvox::sim {

// Small deterministic generator (splitmix64): the same seed gives the same module
// content and the same faults on every machine, which std:: distributions do not promise.
class SeededRandom {
public:
  explicit SeededRandom(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  std::uint8_t nextByte() { return static_cast<std::uint8_t>(next() >> 56); }
  // Uniform in [0, 1).
  double nextUnit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
  std::uint32_t below(std::uint32_t bound) { return static_cast<std::uint32_t>(next() % bound); }
  bool chance(double probability) { return probability > 0.0 && nextUnit() < probability; }

private:
  std::uint64_t state_;
};

}  // namespace zarvox::sim
