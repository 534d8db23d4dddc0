#pragma once

#include <chrono>
#include <cstdint>
#include <random>

namespace sim {

// The light the virtual sensor sees: a day compressed into a few minutes (dawn, noon, dusk,
// night) with a little noise, or a constant level.
class LightSource {
public:
    static constexpr std::chrono::seconds kDefaultDay{600};

    // A constant level in lux.
    static LightSource constant(double lux);
    // The daylight curve; the run starts in the morning.
    static LightSource daylight(std::uint32_t seed, std::chrono::seconds day = kDefaultDay);

    // The level at a time since the start of the run.
    double level(std::chrono::duration<double> sinceStart);

private:
    LightSource() = default;
    bool m_constant = true;
    double m_lux = 0;
    std::chrono::duration<double> m_day{kDefaultDay};
    std::mt19937 m_noise;
};

} // namespace sim
