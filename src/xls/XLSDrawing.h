// Pictures and cell comments from the drawing records of a workbook ([MS-ODRAW] inside
// MSODRAWINGGROUP and MSODRAWING, with OBJ, TXO and NOTE). While loading, TMSOData collects the
// picture store and the shapes of every sheet; after loading, Finish turns image shapes into
// TXLSImage items and comment shapes into TCellComment items. Damage raises EXLS_INVALIDDRAWING;
// the reader then reads the workbook on without its pictures and comments.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "xls/BiffStream.h"

namespace velmora::xls {

class TWorkbook;

struct TMSOBLIP {
  uint16_t PictureType = 0;  // blip record type
  std::vector<uint8_t> Data;
  bool Empty = true;
};

// Top-left and bottom-right cells of a shape with offsets in 1/1024 of the column width and
// 1/256 of the row height.
struct TMSOAnchor {
  int Col1 = 0, Col1Offset = 0, Row1 = 0, Row1Offset = 0;
  int Col2 = 0, Col2Offset = 0, Row2 = 0, Row2Offset = 0;
};

enum class TMSOShapeKind : uint8_t { Plain, Image, Comment };

// One shape. Image shapes carry their picture number, comment shapes their text, author,
// formatting runs and cell (from NOTE).
struct TMSOShape {
  TMSOShapeKind Kind = TMSOShapeKind::Plain;
  int Sheet = 0;
  int ObjectId = -1;  // set when an OBJ record confirms the shape
  TMSOAnchor Anchor;
  int Picture = 0;  // 1-based in the picture store
  std::string Text, Author, RichFormat;
  int Row = -1, Col = -1;
};

class TMSOData {
 public:
  // The drawing group, already joined with its continuations: the picture store.
  void ReadDrawingGroup(const uint8_t* data, size_t size);
  // One drawing record of a sheet: shapes, their pictures and anchors.
  void ReadDrawing(const uint8_t* data, size_t size, int sheet);
  // An OBJ record: its object type is remembered and, for pictures and comments, its id given
  // to the last shape.
  void ReadOBJ(TEasyStream& data);
  int LastObjectType() const { return FLastObjectType; }
  // The first CONTINUE after a TXO: a flag byte and the characters of the comment.
  void ReadCommentText(TEasyStream& data);
  // The second CONTINUE after a TXO: 8-byte formatting runs.
  void ReadCommentRuns(TEasyStream& data);
  void ReadNOTE(TEasyStream& data, int sheet);
  // Images and comments into the sheets of the workbook.
  void Finish(TWorkbook& workbook);

  const std::vector<TMSOBLIP>& Pictures() const { return FPictures; }
  const std::vector<TMSOShape>& Shapes() const { return FShapes; }

 private:
  std::vector<TMSOBLIP> FPictures;
  std::vector<TMSOShape> FShapes;
  int FLastObjectType = -1;
  // Comment shapes by sheet and object id, for NOTE.
  static uint64_t CommentKey(int sheet, int id) {
    return static_cast<uint64_t>(static_cast<uint32_t>(sheet)) << 32 | static_cast<uint32_t>(id);
  }
  std::unordered_map<uint64_t, size_t> FComments;
};

}  // namespace velmora::xls
