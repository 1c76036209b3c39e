#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CentreLine.h"
#include "TrackSource.h"

class ViffFileWriter;

// A track's chunked data file is written from its description by one
// writer per chunk, in this order. A writer reads the directives it needs
// from the shared description and centre line; a new kind of chunk joins
// by adding its row to the table in TrackFile.cpp.
struct TrackChunkWriter {
    const char* what; // for messages
    bool (*write)(const TrackSource& source, const CentreLine& road, ViffFileWriter* file, std::string* error);
};

// Builds the whole chunked file from a description's text. False, with a
// message naming the writer and the line, on a description that does not
// hold, including a directive or key that no writer reads.
bool BuildTrackFile(const std::string& description, std::vector<uint8_t>* file, std::string* error);

// One line per navigation blob ("TRAK" chunk) of a chunked file, zipped
// (".zif") or not: its name hash, version, counts and lap. False on a file
// whose blocks do not fit.
bool DescribeNavigation(const std::vector<uint8_t>& file, std::string* out, std::string* error);
