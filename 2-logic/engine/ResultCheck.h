#pragma once

#include <QString>

#include <optional>

namespace velloran {

// The tools' exit codes never reach the run, and a failed decode still leaves
// an empty wave file that the encoder turns into a silent MP3. So a result
// counts only when it holds as much audio as its source.

// Playing time of an Ogg Vorbis file, from its last granule position.
std::optional<double> oggVorbisDuration(const QString& path);
// Playing time of an MP3 file, from its frame headers.
std::optional<double> mp3Duration(const QString& path);
bool resultIsComplete(std::optional<double> sourceSeconds, std::optional<double> resultSeconds);

} // namespace velloran
