/*
 * Plays a shared serial line in real time, with one master and several sensors whose characters
 * can collide. Bytes from the Line become timed characters in m_wire, sorted by start; once a
 * character's last bit is due, deliverDue() passes it to the client if a sensor sent it, and to
 * the Ear of each sensor able to hear it. Silence, or for a prompt sensor the expected length,
 * ends an ear's frame, and a sound one goes to that sensor's model, whose reply joins the same
 * wire through transmit(). Crossed characters stay in m_crossed for a while, because a reply may
 * be scheduled late.
 */
#include "sim/bus.h"

#include "codec/frame.h"
#include "codec/line_timing.h"
#include "sim/line_log.h"

#include <algorithm>
#include <cstdio>

namespace sim {

namespace {
// Characters a late-scheduled reply may still meet; older ones are past any overlap.
constexpr std::chrono::milliseconds kCrossedKept{50};
// Collisions already counted, by the two transmissions that met.
constexpr std::size_t kCollisionsKept = 64;
// A garbled character arrives with its bits changed; this pattern keeps it deterministic.
constexpr std::uint8_t kGarble = 0xA5;
} // namespace

Bus::Bus(Line &line, std::vector<BusSensor> sensors, const Faults &faults, int baud, bool log)
    : m_line(line), m_faults(faults), m_dice(faults), m_baud(baud), m_log(log),
      m_character(codec::wireCharacterTime(codec::CharacterFormat{baud})),
      m_gapLimit(codec::interCharacterLimit(baud)) {
    for (const BusSensor &setup : sensors)
        plug(setup);
    connect(&m_line, &Line::received, this, &Bus::onReceived);
    connect(&m_line, &Line::noise, this, &Bus::onNoise);
    connect(&m_line, &Line::clientGone, this, &Bus::onClientGone);
    connect(&m_wireDue, &Deadline::expired, this, &Bus::deliverDue);
}

// With a model passed in, the bus owns it and points the setup at it. Otherwise setup.model must
// already point to a model that outlives its use here, as it is dereferenced at once.
void Bus::plug(BusSensor setup, std::unique_ptr<SensorModel> model) {
    if (model) {
        setup.model = model.get();
        m_models.push_back(std::move(model));
    }
    // Each sensor's own dice, so that its drops do not shift the others' faults.
    const Faults own{{}, setup.dropPercent, 0, m_faults.seed + setup.model->address()};
    Sensor sensor{setup, {}, FaultDice(own), {}, {}};
    sensor.tally.station = sensor.tally.address = setup.model->address();
    m_sensors.push_back(sensor);
    m_ears.push_back(std::make_unique<Ear>(int(m_sensors.size()) - 1, m_baud));
    // The ear lives on the heap, so the pointer captured below stays valid when m_ears grows.
    Ear *ear = m_ears.back().get();
    connect(&ear->silence, &Deadline::expired, this, [this, ear] { onSilence(*ear); });
}

// Searches from the newest sensor back, by the address its model has now. The sensor is only
// marked, never erased: its index serves as party number in characters and as owner in its ear,
// and summary() still lists it.
bool Bus::unplug(int station) {
    for (auto sensor = m_sensors.rbegin(); sensor != m_sensors.rend(); ++sensor) {
        if (sensor->plugged && sensor->setup.model->address() == station) {
            sensor->plugged = false;
            // Turns the reverse iterator into a forward index: with three sensors the newest is at
            // distance 3 from rend(), so index 2.
            Ear &ear = *m_ears[std::size_t(std::distance(sensor, m_sensors.rend()) - 1)];
            ear.silence.stop();
            ear.framer.reset();
            ear.parties.clear();
            return true;
        }
    }
    return false;
}

LineSummary Bus::summary() const {
    LineSummary summary{m_baud, true, m_collisions, m_noise, {}};
    for (const Sensor &sensor : m_sensors) {
        SensorTally tally = sensor.tally;
        tally.address = sensor.setup.model->address();
        summary.sensors.push_back(tally);
    }
    return summary;
}

// The master's UART sends what it is given at line pace from now, or right behind what it is
// still sending; it does not listen before it talks.
void Bus::onReceived(const QByteArray &bytes) {
    const auto now = Clock::now();
    // Bytes that arrive while the master is still sending continue its transmission under the same
    // number, so a collision with one reply is not counted again for them.
    if (now >= m_masterFree)
        m_masterTransmission = m_nextTransmission++;
    const auto start = std::max(now, m_masterFree);
    transmit(kMaster, m_masterTransmission, bytes, start);
    m_masterFree = start + m_character * bytes.size();
}

void Bus::onNoise(qsizetype bytes, int clientRate) {
    m_noise += bytes;
    if (m_log)
        logAt(Clock::now(), QByteArray("noise: %1 bytes from a client at %2 baud")
                                .replace("%1", QByteArray::number(bytes))
                                .replace("%2", QByteArray::number(clientRate)));
}

// The next client starts on a quiet, free line.
void Bus::onClientGone() {
    // What crossed the wire before was heard; it is only not answered any more.
    const auto now = Clock::now();
    // Frames still open are tallied and logged but not answered. This must come before the framers
    // are reset, which would lose them.
    for (auto &ear : m_ears) {
        if (ear->framer.silenceDue())
            endFrame(*ear, now, false);
    }
    m_wire.clear();
    m_crossed.clear();
    for (auto &ear : m_ears) {
        ear->framer.reset();
        ear->parties.clear();
        ear->garbled = false;
        ear->widestGap = {};
        ear->silence.stop();
    }
    m_masterFree = {};
    // With both times at zero, hears() finds no character that starts while the sensor talks, so
    // each plugged one listens again.
    for (Sensor &sensor : m_sensors)
        sensor.talkingFrom = sensor.transmitterFree = {};
    m_wireDue.stop();
    if (m_log)
        std::fprintf(stderr, "client gone: pending requests and replies discarded\n");
}

void Bus::transmit(int party, int transmission, const QByteArray &bytes, Clock::time_point start,
                   const QByteArray &announce) {
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        Character character;
        // The log text travels with the first character, so it appears when that character is
        // delivered, and not at all if the wire is cleared before.
        if (i == 0 && !announce.isEmpty())
            character.announces.append(announce);
        character.byte = std::uint8_t(bytes[i]);
        character.start = start + m_character * i;
        character.parties.append(party);
        character.transmissions.append(transmission);
        place(character);
    }
    armWire();
}

// Puts a character on the wire where it starts. One that starts in the same instant as
// another party's becomes one character driven by both; one that overlaps another garbles it.
void Bus::place(Character character) {
    const auto overlaps = [&](const Character &other) {
        return other.start - character.start < m_character &&
               character.start - other.start < m_character &&
               other.parties[0] != character.parties[0];
    };
    // They crossed in the order they started: only the last few can reach this one.
    for (auto it = m_crossed.rbegin();
         it != m_crossed.rend() && character.start - it->start < m_character; ++it) {
        // The crossed character has already been heard as it was; only the new one will still
        // arrive garbled, but the meeting is counted.
        if (overlaps(*it))
            collide(*it, character);
    }
    // Finds the first character that can still overlap. With a character time of 10 and a start at
    // 100, one that started at 90 has just ended and is skipped; starts from 91 to 109 are looked
    // at.
    auto at =
        std::lower_bound(m_wire.begin(), m_wire.end(), character.start - m_character,
                         [](const Character &c, Clock::time_point t) { return c.start <= t; });
    for (auto it = at; it != m_wire.end() && it->start - character.start < m_character; ++it) {
        if (!overlaps(*it))
            continue;
        // Must come before the new party is appended below, or the transmission would be paired
        // with itself.
        collide(*it, character);
        if (it->start == character.start) {
            it->byte ^= character.byte;
            it->parties.append(character.parties[0]);
            it->announces += character.announces;
            it->transmissions.append(character.transmissions[0]);
            return;
        }
    }
    // Inserting by start keeps the wire sorted, which deliverDue() and onSilence() rely on when
    // they look only at its front.
    const auto where =
        std::upper_bound(m_wire.begin(), m_wire.end(), character.start,
                         [](Clock::time_point t, const Character &c) { return t < c.start; });
    m_wire.insert(where, character);
}

// Parties and transmissions run in parallel, so one index gives a sender and its transmission.
// Transmissions 7 and 9 overlapping over eight characters store the pair (7, 9) at the first and
// skip it at the other seven, so they count as one collision. The smaller number goes first, which
// makes the order of the arguments irrelevant.
void Bus::collide(Character &a, Character &b) {
    a.garbled = b.garbled = true;
    for (qsizetype i = 0; i < a.transmissions.size(); ++i) {
        for (qsizetype j = 0; j < b.transmissions.size(); ++j) {
            const int first = a.transmissions[i], second = b.transmissions[j];
            const std::pair<int, int> pair{std::min(first, second), std::max(first, second)};
            if (std::find(m_recentCollisions.begin(), m_recentCollisions.end(), pair) !=
                m_recentCollisions.end())
                continue;
            m_recentCollisions.push_back(pair);
            if (m_recentCollisions.size() > kCollisionsKept)
                m_recentCollisions.pop_front();
            ++m_collisions;
            for (int party : {a.parties[i], b.parties[j]}) {
                // The master has no entry in m_sensors, so its number must not be used as an
                // index.
                if (party != kMaster)
                    ++m_sensors[std::size_t(party)].tally.collisions;
            }
            if (m_log)
                logAt(std::max(a.start, b.start),
                      "collision: " + name(a.parties[i]) + " and " + name(b.parties[j]));
        }
    }
}

// Uses the address the sensor was plugged in with, so its name in the log stays the same when its
// model's address changes.
QByteArray Bus::name(int party) const {
    if (party == kMaster)
        return "master";
    return "station " + QByteArray::number(m_sensors[std::size_t(party)].tally.station);
}

// A character is heard when its last bit is in.
void Bus::deliverDue() {
    const auto now = Clock::now();
    // A timer that fires late finds several characters due, and they are delivered in order.
    while (!m_wire.empty() && m_wire.front().start + m_character <= now) {
        // A copy, because delivering can end a frame and put a reply into m_wire, which would
        // invalidate a reference.
        const Character character = m_wire.front();
        m_wire.pop_front();
        deliver(character);
        m_crossed.push_back(character);
    }
    while (!m_crossed.empty() && m_crossed.front().start + kCrossedKept < now)
        m_crossed.pop_front();
    armWire();
}

void Bus::deliver(const Character &character) {
    for (const QByteArray &announce : character.announces) {
        if (m_log)
            logAt(character.start, announce);
    }
    // Two parties sending 0x01 and 0x03 in the same instant merge to 0x02, which arrives as 0x02 ^
    // 0xA5 = 0xA7.
    const std::uint8_t byte =
        character.garbled ? std::uint8_t(character.byte ^ kGarble) : character.byte;
    // The master's own bytes are not echoed to the client; a character that a sensor had a part in
    // is written.
    const bool fromSensor = std::any_of(character.parties.begin(), character.parties.end(),
                                        [](int party) { return party != kMaster; });
    if (fromSensor && !m_line.write(QByteArray(1, char(byte)))) {
        ++m_bytesDropped;
        if (m_log)
            std::fprintf(stderr, "dropped a byte: nobody reads the line (%d so far)\n",
                         m_bytesDropped);
    }
    for (auto &ear : m_ears) {
        if (hears(*ear, character))
            hear(*ear, character, byte);
    }
}

// A sensor's receiver is off while it talks.
bool Bus::hears(const Ear &ear, const Character &character) const {
    const Sensor &sensor = m_sensors[std::size_t(ear.owner)];
    // With a reply from 100 to 180, a character starting at 90 or at 180 is heard, and one
    // starting at 100 or 179 is not.
    return sensor.plugged && !character.parties.contains(ear.owner) &&
           (character.start < sensor.talkingFrom || character.start >= sensor.transmitterFree);
}

void Bus::hear(Ear &ear, const Character &character, std::uint8_t byte) {
    // The silence may have run out before this character started without its timer having fired
    // yet. The old frame has to end first, or the two would run together.
    if (const auto due = ear.framer.silenceDue(); due && *due <= character.start)
        endFrame(ear, *due);
    // Only within an open frame is there a last byte to measure the gap from.
    if (ear.framer.silenceDue())
        ear.widestGap = std::max(ear.widestGap, character.start - ear.framer.lastByteEnd());
    ear.framer.receive(QByteArray(1, char(byte)), character.start);
    for (int party : character.parties) {
        if (!ear.parties.contains(party))
            ear.parties.append(party);
    }
    ear.garbled = ear.garbled || character.garbled;
    armSilence(ear);
    // A prompt sensor does not wait for the silence: its frame ends with the last bit of the
    // character that completes the length.
    if (m_sensors[std::size_t(ear.owner)].setup.prompt && ear.framer.lengthReached())
        endFrame(ear, character.start + m_character);
}

// The silence is only there when no character has started on the wire meanwhile.
void Bus::onSilence(Ear &ear) {
    const auto due = ear.silence.due();
    // The ear's timer is armed anew by hear() once it hears that character.
    if (!m_wire.empty() && m_wire.front().start < due)
        return;
    endFrame(ear, due);
}

// Judges the ear's frame, clears the ear for the next one, then tallies and perhaps answers. A gap
// outranks a bad frame, so each frame heard counts under one of them at most. With answering false
// no reply is made.
void Bus::endFrame(Ear &ear, Clock::time_point at, bool answering) {
    ear.silence.stop();
    const std::optional<QByteArray> frame = ear.framer.endAtSilence();
    const bool gap = ear.widestGap > m_gapLimit;
    const bool bad = !gap && (ear.garbled || !frame || !codec::checksumMatches(*frame));
    // A sound frame without any master character is another sensor's reply. It is not logged as
    // heard, having been announced as "out", but it is tallied and still offered to the model.
    const bool answerOfAnother = !ear.parties.contains(kMaster) && !gap && !bad;
    if (frame && m_log && !answerOfAnother) {
        QByteArray verdict;
        // Seconds times baud gives bit times: a gap of 2 ms at 9600 baud is 19.2 of them, which
        // kSilenceBits then scales to characters.
        if (gap)
            verdict = "  discarded: a gap of " +
                      QByteArray::number(std::chrono::duration<double>(ear.widestGap).count() *
                                             m_baud / codec::kSilenceBits,
                                         'f', 1) +
                      " characters inside";
        else if (bad)
            verdict = ear.garbled ? "  bad frame (garbled)" : "  bad frame";
        logHeard(*frame, verdict, at);
    }
    ear.parties.clear();
    ear.garbled = false;
    ear.widestGap = {};
    if (!frame)
        return;
    SensorTally &tally = m_sensors[std::size_t(ear.owner)].tally;
    ++tally.heard;
    if (gap)
        ++tally.gaps;
    else if (bad)
        ++tally.bad;
    else if (answering)
        answer(ear.owner, *frame, at);
}

void Bus::answer(int index, const QByteArray &frame, Clock::time_point at) {
    Sensor &sensor = m_sensors[std::size_t(index)];
    // The model handles the request before any dice are thrown, so a dropped answer does not mean
    // an unseen request.
    std::optional<QByteArray> reply = sensor.setup.model->handle(frame);
    if (!reply)
        return;
    reply = m_dice.apply(*reply);
    if (reply)
        reply = sensor.ownDrops.apply(*reply);
    if (!reply) {
        ++sensor.tally.dropped;
        if (m_log)
            logAt(at, "dropped the answer of " + name(index));
        return;
    }
    ++sensor.tally.answered;
    // Counted from the end of the frame on the wire, not from now, so a late timer does not shift
    // the reply. It queues behind a reply the sensor is still sending.
    const auto start = std::max(at + sensor.setup.turnaround, sensor.transmitterFree);
    // A reply that follows directly on the last one keeps the earlier talkingFrom, so the sensor
    // stays deaf through both.
    if (start > sensor.transmitterFree)
        sensor.talkingFrom = start;
    sensor.transmitterFree = start + m_character * reply->size();
    const QByteArray announce =
        "out " + hex(*reply) + (m_sensors.size() > 1 ? "  from " + name(index) : QByteArray());
    transmit(index, m_nextTransmission++, *reply, start, announce);
}

// A frame several sensors heard alike is logged once: "in", as a sensor alone on its line logs
// what it hears.
void Bus::logHeard(const QByteArray &frame, const QByteArray &verdict, Clock::time_point at) {
    // Ears that heard the same characters end their frames at the same instant. The verdict is not
    // compared, so the first ear's is the one logged.
    const auto seen =
        std::find_if(m_recentlyLogged.begin(), m_recentlyLogged.end(), [&](const auto &logged) {
            return logged.first == at && logged.second == frame;
        });
    if (seen != m_recentlyLogged.end())
        return;
    m_recentlyLogged.emplace_back(at, frame);
    if (m_recentlyLogged.size() > m_sensors.size())
        m_recentlyLogged.pop_front();
    logAt(at, "in  " + hex(frame) + verdict);
}

// To be called after each change to the wire, since the timer follows the front character and is
// due when its last bit is in.
void Bus::armWire() {
    if (m_wire.empty())
        m_wireDue.stop();
    else
        m_wireDue.startAt(m_wire.front().start + m_character);
}

// Without a due time no frame is open, and an older deadline must not fire.
void Bus::armSilence(Ear &ear) {
    if (const auto due = ear.framer.silenceDue())
        ear.silence.startAt(*due);
    else
        ear.silence.stop();
}

} // namespace sim
