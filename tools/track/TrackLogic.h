#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "CentreLine.h"
#include "TrackSource.h"
#include "ViffFileWriter.h"

struct TrackFileOut;

// A directive's trigger attributes (NAME=VALUE keys named in
// TriggerAttributeKeys.h), in the order given, as (name hash, value); other
// keys stay unread, so that a misspelt one is reported.
bool ReadTriggerAttributes(const TrackDirective& d, std::vector<std::pair<uint32_t, uint32_t>>* attributes,
                           std::string* error);

// A "locator" directive's item locator: NAME, at=X,Y,Z, rotation=, the
// names group=, setup=, forest=, tree=, animated=, subdata= (stored as
// their hashes, "None" when not given), flags=, health= and speed=.
bool ReadLocator(const TrackDirective& d, LogicLocatorSource* l, std::string* error);

// The track file's logic data (chunk LOGC): a trigger plane for each
// "trigger" directive and an item locator for each "locator" directive,
// named by "logicdata" (default track.LogicData). A
// description with neither has none.
bool WriteTrackLogic(const TrackSource& source, const CentreLine& road, TrackFileOut* out, std::string* error);

// The lines of a LOGC payload as stored (big-endian, offsets from its
// start): the header, each trigger with its attributes by name, each
// locator. False on a payload whose tables do not fit.
bool DescribeLogic(const uint8_t* payload, uint32_t size, std::string* out, std::string* error);

