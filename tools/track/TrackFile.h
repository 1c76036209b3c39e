#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "CentreLine.h"
#include "ModelImage.h"
#include "TrackSource.h"
#include "ViffFileWriter.h"

// What the chunk writers fill: the chunked file and its graphics companion
// (texels and vertex arrays of the forest; empty without one).
struct TrackFileOut {
    ViffFileWriter file;
    std::vector<uint8_t> graphics;
    std::vector<std::pair<std::string, model::Forest>> forests; // as the forest writer built them
};

// A track's chunked data file is written from its description by one
// writer per chunk, in this order. A writer reads the directives it needs
// from the shared description and centre line; a new kind of chunk joins
// by adding its row to the table in TrackFile.cpp.
struct TrackChunkWriter {
    const char* what; // for messages
    bool (*write)(const TrackSource& source, const CentreLine& road, TrackFileOut* out, std::string* error);
};

// Builds the whole chunked file, and into `graphics` (when given) its
// companion, from a description's text. False, with a message naming the
// writer and the line, on a description that does not hold, including a
// directive or key that no writer reads.
bool BuildTrackFile(const std::string& description, std::vector<uint8_t>* file, std::string* error,
                    std::vector<uint8_t>* graphics = nullptr);

// One line per navigation blob ("TRAK" chunk), render forest (in "FORE")
// and lighting-sample chunk ("SH01") of a chunked file, zipped (".zif") or
// not: the navigation's name hash, version, counts and lap; each forest's
// name hash and tree count; the lighting samples' set and sample counts;
// the visibility data ("PVD4"): its counts, trees and volumes; and the
// logic data ("LOGC"): its triggers with their attributes, and its
// locators. False on a file whose blocks do not fit.
bool DescribeTrackFile(const std::vector<uint8_t>& file, std::string* out, std::string* error);

// printf into a string, for the listing's lines (at most 511 characters).
std::string FormatLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
