// The annex catalogue: the seventeen annex kinds the service accepts, each with its side-bar
// button, caption, endpoint path and row record. The row record (ordered property names with
// their value kinds) is the single source of an annex's layout: grid columns, the header cells
// a workbook must carry and the keys of every row object of the message all derive from it.
// Compiled-in, immutable, safe to read from any thread.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "annex/SheetTable.h"

namespace velmora::annex {

// The value kind of a row record property.
enum class ValueKind { Text, Number, Date };

struct RowField {
  const char* property;  // as declared, "_80_HASTA_MAR_2018" included
  ValueKind kind;
};

struct AnnexEntry {
  const char* button;      // side-bar button name
  const char* caption;     // button text
  const char* path;        // endpoint path, with the leading "/"
  const char* recordType;  // row record class name
  std::span<const RowField> fields;

  // The endpoint path without its leading "/" ("anexo_d").
  std::string_view Name() const { return std::string_view(path).substr(1); }
};

// The seventeen entries in side-bar order.
std::span<const AnnexEntry> Catalogue();

// The entry whose path is "/name" or "name"; nothing when there is none.
const AnnexEntry* FindAnnexByPath(std::string_view path);

// The grid column one field gives: caption without a leading "_", number columns masked
// "#,0.00" unless the name contains "CUIT", numbers and dates right-aligned.
SheetColumn ColumnSpecFor(const RowField& field);
std::vector<SheetColumn> ColumnSpecsFor(const AnnexEntry& annex);

}  // namespace velmora::annex
