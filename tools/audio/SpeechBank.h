#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Speech.h"

// A speech script's lines in one audio bank: each line spoken and encoded
// as a DSP-ADPCM sample (header and data), on a 32-byte boundary, one after
// another. A description then loads the whole bank in one read and finds
// each line at its offset, where many small files would cost a disc read
// each.
struct SpeechBank {
    std::vector<uint8_t> image;
    std::map<std::string, uint32_t> offsets; // by line name
};

SpeechBank MakeSpeechBank(const SpeechScript& script);

// The bank's index, the values a description's markers stand for: a line
// "NAME SIZE" for the bank (by its file name, e.g. "voices.bnk") and a line
// "NAME OFFSET" for each of its lines.
std::string WriteBankIndex(const std::string& bankName, const SpeechBank& bank);
// Adds what an index holds to `values`; false, with the reason, for a line
// that is not a name and a number, or a name given twice.
bool ReadBankIndex(const std::string& text, std::map<std::string, uint32_t>* values, std::string* error);

// A description whose attribute values "@NAME" stand for a bank's size or a
// line's offset, with the numbers put in: e.g. size="@voices.bnk" and
// location="@qx_blaze_pos". False, with the reason, for a name no index
// gives.
//
// What is said for each racer is described once: <each id="blaze marla">
// ... </each> stands for its body once for each name listed, "{id}" in it
// the name and "{ID}" the name in capitals. False for an <each> without its
// end or inside another.
bool ResolveDescription(const std::string& xml, const std::map<std::string, uint32_t>& values, std::string* out,
                        std::string* error);

// Only the lines the script says of `racer`: a bank of one racer's own,
// which a race loads only when that racer is in it. False when the script
// has none.
bool KeepRacerLines(const std::string& racer, SpeechScript* script);

// A description written once for every racer: "{id}" in it becomes
// `racer` and "{ID}" the name in capitals, before the markers are resolved.
std::string DescribeRacer(const std::string& xml, const std::string& racer);

// kartaudio bank SCRIPT OUT.bnk INDEX [--racer ID]: writes the bank (of
// racer ID's lines only, with the option) and its index.
// kartaudio describe IN.xml OUT.xml INDEX... [--racer ID]: the description
// (written for racer ID, with the option) with its markers resolved. Each
// returns the exit status.
int MakeBankFile(const std::string& script, const std::string& out, const std::string& index,
                 const std::string& racer = {});
int ResolveDescriptionFile(const std::string& in, const std::string& out, const std::vector<std::string>& indexes,
                           const std::string& racer = {});
