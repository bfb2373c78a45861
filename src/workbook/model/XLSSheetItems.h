// What a sheet holds besides its cells and layout: data validations, pictures and cell comments.
// The reader fills them from the DV records and the drawing records; the worksheet import reads
// none of them. Plain values, single-threaded like the rest of the workbook model.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::xls {

struct TRect {
  int FirstRow = 0, LastRow = 0, FirstCol = 0, LastCol = 0;
  bool operator==(const TRect&) const = default;
};

// One data validation: its kind, operator and messages, the cells it covers and its two
// conditions as formula text (empty when the formula could not be decoded).
struct TCellValidation {
  uint8_t ValidationType =
      0;  // 0 any, 1 whole, 2 decimal, 3 list, 4 date, 5 time, 6 text length, 7 custom
  uint8_t Operator = 0;    // 0 between .. 7 less or equal
  uint8_t ErrorStyle = 0;  // 0 stop, 1 warning, 2 information
  bool ShowInput = false;
  bool ShowError = false;
  bool AllowBlank = false;
  bool DropDown = true;  // in-cell drop-down list for list validations
  std::string InputTitle, InputMessage, ErrorTitle, ErrorMessage;  // UTF-8
  std::vector<TRect> Ranges;
  std::string Condition1, Condition2;
};

// A picture placed on a sheet: its top-left cell with pixel offsets and its size in pixels.
struct TXLSImage {
  int Col = 0, Row = 0;
  int OffsetX = 0, OffsetY = 0;
  int Width = 1, Height = 1;
  uint16_t PictureType = 0;   // the [MS-ODRAW] blip record type (0xF01D JPEG, 0xF01E PNG, ...)
  std::vector<uint8_t> Data;  // the picture bytes as stored, without the blip header
};

// The comment of one cell.
struct TCellComment {
  int Row = 0, Col = 0;
  std::string Text, Author;   // UTF-8
  int Width = 1, Height = 1;  // pixels
  std::string RichFormat;     // "first,count,font;" per formatting run
};

}  // namespace velmora::xls
