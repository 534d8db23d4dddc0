#pragma once

#include <QByteArray>
#include <chrono>
#include <cstdint>
#include <optional>
#include <random>

namespace sim {

// Faults an integrator can ask for, to see how their master copes.
struct Faults {
    std::chrono::milliseconds delay{0}; // before each answer
    double dropPercent = 0;             // requests left unanswered
    double corruptPercent = 0;          // answers with one byte flipped
    std::uint32_t seed = 0;
};

// Rolls the dice for each answer; with the same seed the same answers go astray.
class FaultDice {
public:
    explicit FaultDice(const Faults &faults) : m_faults(faults), m_random(faults.seed) {}
    // The answer as it leaves, or empty when it is dropped.
    std::optional<QByteArray> apply(QByteArray answer);

private:
    bool chance(double percent);

    Faults m_faults;
    std::mt19937 m_random;
};

} // namespace sim
