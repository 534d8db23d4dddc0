/*
 * Gives a light level for a moment of the run, either fixed or following a repeating sine-shaped
 * day with noise.
 */
#include "sim/light_source.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sim {

namespace {
constexpr double kNoonLux = 32000;
constexpr double kNightLux = 3;
constexpr double kStartOfRun = 0.30; // fraction of the day: mid-morning
constexpr double kNoise = 0.005;     // half a percent either way
} // namespace

LightSource LightSource::constant(double lux) {
    LightSource source;
    source.m_lux = lux;
    return source;
}

LightSource LightSource::daylight(std::uint32_t seed, std::chrono::seconds day) {
    LightSource source;
    source.m_constant = false;
    source.m_day = day;
    source.m_noise.seed(seed);
    return source;
}

double LightSource::level(std::chrono::duration<double> sinceStart) {
    if (m_constant)
        return m_lux;
    const double dayFraction = std::fmod(sinceStart / m_day + kStartOfRun, 1.0);
    // The sun is up from fraction 0.25 to 0.75 and highest at 0.5. With a 600 s day, the run
    // starts near 9,900 lux, peaks after 120 s and is dark from 270 s to 570 s.
    const double sun = std::max(0.0, std::sin(2 * std::numbers::pi * (dayFraction - 0.25)));
    std::uniform_real_distribution<double> jitter(-kNoise, kNoise);
    return (kNightLux + kNoonLux * sun) * (1 + jitter(m_noise));
}

} // namespace sim
