#include "fuzz/targets/FuzzCheck.h"
#include "fuzz/targets/FuzzTargets.h"
#include "logic/engine/ResultCheck.h"

#include <cmath>

using namespace velloran;

namespace {
bool sameProbe(const OggVorbisProbe& a, const OggVorbisProbe& b)
{
    return a.codec == b.codec && a.channels == b.channels && a.hasAudio == b.hasAudio &&
           a.isVorbis == b.isVorbis && a.certainSeconds == b.certainSeconds &&
           a.truncated == b.truncated;
}

bool plausibleSeconds(const std::optional<double>& seconds)
{
    return !seconds || (std::isfinite(*seconds) && *seconds >= 0);
}
} // namespace

// Any bytes as a source and as a result: the readers stay within the data
// (the sanitizers watch the arithmetic), and what they find does not depend
// on bytes before the first page or after the last.
int FuzzResultCheck(const uint8_t* data, size_t size)
{
    const QByteArray bytes = FuzzBytes(data, size);
    const OggVorbisProbe probe = probeOggVorbisData(bytes);
    FUZZ_CHECK(probe.bytes == bytes.size());
    FUZZ_CHECK(plausibleSeconds(probe.certainSeconds));
    FUZZ_CHECK(probe.channels >= 0 && probe.channels <= 255);
    FUZZ_CHECK(!probe.isVorbis || probe.codec == OggCodec::Vorbis);
    FUZZ_CHECK(!probe.certainSeconds || probe.isVorbis);

    // No capture pattern can start in these bytes.
    FUZZ_CHECK(sameProbe(probeOggVorbisData(QByteArray(QByteArray("\n\n\n") + bytes)), probe));
    if (!probe.truncated) {
        const QByteArray id3v1 = "TAG" + QByteArray(125, '\0');
        FUZZ_CHECK(sameProbe(probeOggVorbisData(QByteArray(bytes + id3v1)), probe));
    }

    const std::optional<double> result = mp3DurationOf(bytes);
    FUZZ_CHECK(plausibleSeconds(result));
    const ResultJudgement judgement = judgeResult(probe.certainSeconds, result);
    FUZZ_CHECK((judgement.verdict == ResultVerdict::NoAudio) == !result);
    if (judgement.verdict == ResultVerdict::Short)
        FUZZ_CHECK(judgement.sourceSeconds && judgement.resultSeconds < *judgement.sourceSeconds);
    return 0;
}
