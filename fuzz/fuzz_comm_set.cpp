// Any content of comm.set: reading never fails badly, and what it reads writes back the same.
#include "fuzz_check.h"
#include "link/comm_set.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QByteArray content(reinterpret_cast<const char *>(data), qsizetype(size));
    const seriallink::CommSetReading reading = seriallink::parseCommSet(content);
    if (reading.ok) {
        const seriallink::CommSetReading again =
            seriallink::parseCommSet(seriallink::commSetLine(reading.CommNum, reading.CommRate));
        FUZZ_CHECK(again.ok);
        FUZZ_CHECK(again.CommNum == reading.CommNum && again.CommRate == reading.CommRate);
    }
    return 0;
}
