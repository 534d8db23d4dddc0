/*
 * Decides by seeded random draws whether an answer is lost, altered in one byte or passed on
 * unchanged.
 */
#include "sim/faults.h"

namespace sim {

std::optional<QByteArray> FaultDice::apply(QByteArray answer) {
    if (chance(m_faults.dropPercent))
        return std::nullopt;
    if (chance(m_faults.corruptPercent)) {
        std::uniform_int_distribution<qsizetype> index(0, answer.size() - 1);
        // The mask is never 0, so the byte always changes: 0x41 with mask 0x01 becomes 0x40.
        std::uniform_int_distribution<int> mask(1, 255);
        const qsizetype i = index(m_random);
        answer[i] = char(answer[i] ^ mask(m_random));
    }
    return answer;
}

bool FaultDice::chance(double percent) {
    if (percent <= 0)
        return false;
    std::uniform_real_distribution<double> roll(0, 100);
    return roll(m_random) < percent;
}

} // namespace sim
