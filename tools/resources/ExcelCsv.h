#pragma once

#include <string>

#include "ExcelTableWriter.h"

// Reads one worksheet from its CSV source (see TABLE_FORMAT.md). False, with
// "line N: ..." in `error`, on a malformed source.
bool ReadExcelCsv(const std::string& sheetName, const std::string& text, ExcelWorksheetSource* out,
                  std::string* error);
