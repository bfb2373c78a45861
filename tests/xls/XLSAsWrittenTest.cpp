// Workbooks laid out as Excel and other programs really write them, each built record by record
// around the one habit that once corrupted or refused it: a chart's cached values, drawing
// records cut into CONTINUE records, foreign drawing and object layouts, an add-in's link before
// the workbook's own, a name with a blank, a BIFF8 stream under the Excel 5 name, a report
// generator's empty records of type 0 among a sheet's records, the BIFF4 FORMULA type. Each case
// states the whole workbook as it must load.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>

#include "core/TextUtils.h"
#include "workbook/model/ReaderSettings.h"
#include "support/XlsTestWriter.h"
#include "xls/XLSReader.h"

using namespace velmora::xls;
using namespace velmora::testing;

namespace {

using RecordsFn = std::function<void(BiffWriter&)>;

// A kChart bofType also marks the sheet as a chart in its BOUNDSHEET. records may be empty for a
// sheet with no records.
struct SheetSpec {
  std::string name;
  uint16_t bofType;  // kWorksheet or kChart
  RecordsFn records;
};

// Globals (`globals` after the sheet list), then one substream per sheet.
Bytes Workbook(const RecordsFn& globals, const std::vector<SheetSpec>& sheets,
               const char* stream = "Workbook") {
  BiffWriter w;
  w.Bof(kGlobals);
  for (const SheetSpec& s : sheets) w.BoundSheet(s.name, 0, s.bofType == kChart ? 2 : 0);
  if (globals) globals(w);
  w.Eof();
  for (const SheetSpec& s : sheets) {
    w.Bof(s.bofType);
    if (s.records) s.records(w);
    w.Eof();
  }
  // The stream name is a parameter so that cases can store BIFF8 records under Book or BOOK
  // instead of Workbook.
  return BuildCompoundFile({{stream, w.Data()}});
}

Bytes OneSheet(const RecordsFn& globals, const RecordsFn& sheet) {
  return Workbook(globals, {{"Hoja1", kWorksheet, sheet}});
}

// Columns use bijective base 26. For col 27, c = 28 gives B, then c = 1 gives A, so AB. Row 0
// becomes 1, giving AB1.
std::string CellName(int row, int col) {
  std::string letters;
  for (int c = col + 1; c > 0; c = (c - 1) / 26)
    letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
  return letters + std::to_string(row + 1);
}

std::string Shown(const TCellValue& v) {
  char number[32];
  // A varString holds bytes and is decoded as code page 1252 ahead of the general text case, which
  // goes through UTF-16.
  if (v.Kind() == TVarType::varString) return "'" + CodePageToUtf8(v.AsBytes(), 1252) + "'";
  if (v.IsText()) return "'" + velmora::Utf16ToUtf8(v.AsWide()) + "'";
  if (v.Kind() == TVarType::varBoolean) return v.AsBool() ? "TRUE" : "FALSE";
  if (v.IsEmpty()) return "()";
  // %g keeps whole numbers short, so 45292 prints as 45292; a date prints as "date" plus its
  // serial number.
  std::snprintf(number, sizeof number, "%g", v.AsDouble());
  return v.Kind() == TVarType::varDate ? std::string("date ") + number : number;
}

// "Sheet: A1='text' B2=5 [formula] range=Name images=1 comments=1 | Next: (empty)", or the
// message of the failure that ended the load.
std::string Loaded(const Bytes& file) {
  TXLSFile book;
  try {
    std::istringstream in(std::string(file.begin(), file.end()));
    // A throw here makes the error message the whole result, so a refused file is compared by its
    // text.
    book.OpenStream(&in);
  } catch (const std::exception& e) {
    return e.what();
  }
  std::string out;
  const TSheets& sheets = book.Workbook().Sheets();
  for (int i = 0; i < sheets.Count(); ++i) {
    const TSheet* sheet = sheets.GetSheet(i);
    out += (i ? " | " : "") + sheet->Name + ":";
    for (const TCell* cell : sheet->Cells().SortedByPosition()) {
      out += " " + CellName(cell->Row(), cell->Col()) + "=" + Shown(cell->Value());
      if (!cell->Formula().empty()) out += " [" + cell->Formula() + "]";
    }
    if (sheet->Cells().Count() == 0) out += " (empty)";
    // Merged areas are skipped; only named ranges are listed, by name.
    for (const TRange& r : sheet->Ranges())
      if (!r.Merged) out += " range=" + r.Name;
    if (!sheet->Images.empty()) out += " images=" + std::to_string(sheet->Images.size());
    if (!sheet->CellComments.empty())
      out += " comments=" + std::to_string(sheet->CellComments.size());
  }
  return out;
}

const Bytes kPng = {0x89, 'P', 'N', 'G', 4, 5, 6};

// A picture shape of picture 1 whose shape options carry `padding` bytes of complex data, the
// way a large shape-options record looks.
Bytes PictureShape(size_t padding, uint16_t row) {
  // The 0xF00B record holds one property, 0x4104 with value 1, naming the picture, followed by the
  // padding as complex bytes.
  return Shape(75, Cat({Odraw(3, 1, 0xF00B, Cat({U16(0x4104), U32(1), Bytes(padding, 0x11)})),
                        Anchor(1, 0, row, 0, 2, 0, static_cast<uint16_t>(row + 2), 0)}));
}

// A FORMULA record with a number result and the tokens of 1+2.
Bytes Formula(uint16_t row, uint16_t col, double result) {
  // The cell shows the cached double after row, column and format, not the token result. The seven
  // token bytes are 0x1E with a two-byte 1, 0x1E with a 2, then the add token 0x03.
  return Cat({U16(row), U16(col), U16(0), F64(result), U16(0), U32(0), U16(7),
              Bytes{0x1E, 0x01, 0x00, 0x1E, 0x02, 0x00, 0x03}});
}

struct Case {
  const char* name;
  Bytes file;
  std::string loaded;
};

TEST(AsWritten, WorkbooksLoadAsTheirProgramsMeantThem) {
  const std::vector<Case> cases = {
      {"embedded chart caches values on A1 and on an empty cell",
       OneSheet(nullptr,
                [](BiffWriter& w) {
                  w.Label(0, 0, 0, u"Titulo");
                  w.Number(1, 0, 0, 5);
                  // The nested chart's NUMBER, LABEL and BLANK are cached series values. A1 must
                  // stay 'Titulo', and B5 and B6 must not appear.
                  w.Bof(kChart);
                  w.Number(0, 0, 0, 20);  // point 0 of series 0: A1
                  w.Label(4, 1, 0, u"Serie");
                  w.Record(kBLANK, Cat({U16(5), U16(1), U16(0)}));
                  w.Eof();
                  w.Number(2, 0, 0, 6);  // the sheet goes on after the chart
                }),
       "Hoja1: A1='Titulo' A2=5 A3=6"},
      {"chart sheet with cached values",
       Workbook(nullptr, {{"Datos", kWorksheet, [](BiffWriter& w) { w.Number(0, 0, 0, 1); }},
                          {"Grafico", kChart,
                           [](BiffWriter& w) {
                             w.Number(0, 0, 0, 20);
                             w.Label(1, 0, 0, u"x");
                             // The whole Grafico substream, nested BOF and EOF included, is chart
                             // cache. The sheet loads empty and Fin still gets its own A1.
                             w.Bof(kChart);  // some writers open the chart a second time
                             w.Number(2, 0, 0, 30);
                             w.Eof();
                           }},
                          {"Fin", kWorksheet, [](BiffWriter& w) { w.Number(0, 0, 0, 2); }}}),
       "Datos: A1=1 | Grafico: (empty) | Fin: A1=2"},
      {"shape options of 17 KB cut into CONTINUE records",
       OneSheet([](BiffWriter& w) { w.Record(kMSODRAWINGGROUP, DrawingGroup(kPng)); },
                [](BiffWriter& w) {
                  w.Label(0, 0, 0, u"x");
                  // 17000 bytes exceed a BIFF8 record's 8224-byte limit, so the drawing goes out
                  // as MSODRAWING plus CONTINUE records. The reader must join these to find the
                  // one picture.
                  WriteContinued(w, kMSODRAWING,
                                 Container(0xF002, Container(0xF003, PictureShape(17000, 2))));
                  w.Record(kOBJ, Obj(8, 1));
                }),
       "Hoja1: A1='x' images=1"},
      {"tertiary options of 37 KB after an object, cut into CONTINUE records",
       OneSheet([](BiffWriter& w) { w.Record(kMSODRAWINGGROUP, DrawingGroup(kPng)); },
                [](BiffWriter& w) {
                  w.Label(0, 0, 0, u"x");
                  w.Record(kMSODRAWING, Container(0xF002, Container(0xF003, PictureShape(0, 2))));
                  w.Record(kOBJ, Obj(8, 1));
                  // The second shape arrives in CONTINUE records right after an OBJ instead of in
                  // MSODRAWING; images=2 shows it is still read.
                  WriteContinued(w, kCONTINUE,
                                 Shape(75, Cat({Odraw(3, 0, 0xF122, Bytes(37000, 0x22)),
                                                PictureProps(1), Anchor(4, 0, 4, 0, 5, 0, 6, 0)})));
                  w.Record(kOBJ, Obj(8, 2));
                }),
       "Hoja1: A1='x' images=2"},
      {"object without a common-object part first",
       OneSheet(
           [](BiffWriter& w) { w.Record(kMSODRAWINGGROUP, DrawingGroup(kPng)); },
           [](BiffWriter& w) {
             w.Label(0, 0, 0, u"x");
             w.Record(kMSODRAWING, Container(0xF002, Container(0xF003, PictureShape(0, 2))));
             w.Record(kOBJ, Obj(8, 1));
             w.Record(kMSODRAWING, Shape(1, Anchor(0, 0, 8, 0, 1, 0, 9, 0)));
             // This 30-byte object lacks the leading common part. The expected text still keeps
             // the first picture, the cell and images=1.
             w.Record(kOBJ, Cat({U32(1), U16(1), U16(2), U16(0), Bytes(20, 0)}));  // the old layout
           }),
       "Hoja1: A1='x' images=1"},
      {"drawing container of version 0 spanning two drawing records",
       OneSheet([](BiffWriter& w) { w.Record(kMSODRAWINGGROUP, DrawingGroup(kPng)); },
                [](BiffWriter& w) {
                  w.Label(0, 0, 0, u"x");
                  const Bytes first = PictureShape(0, 2), second = PictureShape(0, 8);
                  // The container's length field covers both shapes, so it runs on into the
                  // MSODRAWING that follows the OBJ.
                  w.Record(kMSODRAWING, Odraw(0, 0, 0xF002, first,
                                              static_cast<uint32_t>(first.size() + second.size())));
                  w.Record(kOBJ, Obj(8, 1));
                  w.Record(kMSODRAWING, second);
                  w.Record(kOBJ, Obj(8, 2));
                }),
       "Hoja1: A1='x' images=2"},
      {"damaged drawing data beside a comment",
       OneSheet([](BiffWriter& w) { w.Record(kMSODRAWINGGROUP, DrawingGroup(kPng)); },
                [](BiffWriter& w) {
                  w.Label(0, 0, 0, u"x");
                  w.Record(
                      kMSODRAWING,
                      Container(0xF002,
                                Container(0xF003, Shape(202, Anchor(1, 0, 0, 0, 3, 0, 4, 0)))));
                  // Object type 25 with a TXO, its text and run records, and a NOTE by Autor make
                  // up a comment.
                  w.Record(kOBJ, Obj(25, 1));
                  w.Record(kTXO, Txo(4));
                  w.Record(kCONTINUE, Cat({U8(0), Latin("nota")}));
                  w.Record(kCONTINUE, Bytes(16, 0));
                  w.Record(kNOTE, Note(0, 0, 1, "Autor"));
                  // After this damaged 17-byte anchor the expected text has no comments= part, so
                  // the comment is lost, while A2 after it still loads.
                  w.Record(kMSODRAWING, Odraw(0, 0, 0xF010, Bytes(17, 0)));  // an anchor too short
                  w.Number(1, 0, 0, 3);
                }),
       "Hoja1: A1='x' A2=3"},
      {"add-in function's link before the workbook's own",
       OneSheet(
           [](BiffWriter& w) {
             w.Record(kSUPBOOK, AddInSupbook());
             w.Record(kEXTERNNAME, ExternName("RANDBETWEEN"));
             w.Record(kSUPBOOK, SelfSupbook());
             // The entry {1, 0, 0} refers to the second SUPBOOK, the workbook's own, so the add-in
             // link written first must not shift that index.
             w.Record(kEXTERNSHEET, ExternSheet({{1, 0, 0}}));
           },
           [](BiffWriter& w) {
             w.Label(0, 0, 0, u"Azar");
             w.Record(kFORMULA, Formula(1, 0, 7));
           }),
       "Hoja1: A1='Azar' A2=7 [1+2]"},
      {"name with a blank from an office suite's export",
       OneSheet(
           [](BiffWriter& w) {
             w.Record(kSUPBOOK, SelfSupbook());
             w.Record(kEXTERNSHEET, ExternSheet({{0, 0, 0}}));
             // Only Datos reaches the ranges; the name with a blank is left out without ending the
             // load.
             w.Record(kNAME,
                      Name(0, Latin("Excel_BuiltIn__FilterDatabase_1 1"), Area3d(0, 0, 5, 0, 2)));
             w.Record(kNAME, Name(0, Latin("Datos"), Area3d(0, 0, 5, 0, 2)));
           },
           [](BiffWriter& w) { w.Number(0, 0, 0, 1); }),
       "Hoja1: A1=1 range=Datos"},
      {"BIFF8 stream named Book",
       Workbook(nullptr, {{"Hoja1", kWorksheet, [](BiffWriter& w) { w.Number(0, 0, 0, 1); }}},
                "Book"),
       "Hoja1: A1=1"},
      {"a report generator's empty records of type 0 after each margin, stream named BOOK",
       Workbook(nullptr,
                {{"Hoja1", kWorksheet,
                  [](BiffWriter& w) {
                    // Types 0x26 to 0x29 are the four margin records, each an 8-byte double. Each
                    // is followed by an empty type-0 record that must be passed over, as must the
                    // one between A1 and B2.
                    for (uint16_t margin = 0x0026; margin <= 0x0029; ++margin) {
                      w.Record(margin, Bytes(8, 0));
                      w.Record(0x0000, {});
                    }
                    w.Label(0, 0, 0, u"Contraparte:");
                    w.Record(0x0000, {});
                    w.Number(1, 1, 0, 42);
                  }},
                 {"Hoja2", kWorksheet, [](BiffWriter& w) { w.Label(0, 0, 0, u"sigue"); }}},
                "BOOK"),
       "Hoja1: A1='Contraparte:' B2=42 | Hoja2: A1='sigue'"},
      {"zero padding after the last EOF, then bytes that are no records",
       [] {
         BiffWriter w;
         w.Bof(kGlobals);
         w.BoundSheet("Hoja1");
         w.Eof();
         w.Bof(kWorksheet);
         w.Number(0, 0, 0, 1);
         w.Eof();
         // Twelve zero bytes after the last EOF, then a NUMBER for F6 that must not reach the
         // sheet.
         w.Raw(Bytes(12, 0));
         w.Number(5, 5, 0, 9);
         return BuildCompoundFile({{"Workbook", w.Data()}});
       }(),
       "Hoja1: A1=1"},
      {"FORMULA stored with the BIFF4 type",
       OneSheet(nullptr, [](BiffWriter& w) { w.Record(0x0406, Formula(0, 0, 3)); }),
       "Hoja1: A1=3 [1+2]"},
  };
  // Each mismatch is labelled with its case name, and EXPECT_EQ lets every failing case be
  // reported, not just the first.
  for (const Case& c : cases) EXPECT_EQ(Loaded(c.file), c.loaded) << c.name;
}

}  // namespace
