#pragma once

#include <string>

#include "synth.h"

namespace vantrel {

// The track as Ogg Vorbis (stereo, variable bit rate of quality 0.1) with a
// fixed stream serial number, so that the same track gives the same bytes.
std::string encodeOgg(const CSynthTrack& track, int serial);
// Writes encodeOgg's bytes to `path`. True on failure.
bool writeOgg(const std::string& path, const CSynthTrack& track, int serial);

}  // namespace vantrel
