// The shared strings of an .xlsx workbook (private to src/xlsx): the table the cells take their
// texts from, and the texts as the .xls reader would hold them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "workbook/model/XLSCellValue.h"
#include "xlsx/XLSXErrors.h"

namespace velmora::xlsx::detail {

using namespace velmora::xls;

// Characters a cell's text may have.
constexpr size_t kLongestCellText = 65535;

// A text as the .xls reader would hold it: 8-bit when every character has the same byte in the
// reader's code page (ASCII, and Latin-1 letters under Windows-1252, as .xls writers store
// "compressed" strings), else UTF-16. The kind shows in the import's conversion error. A text
// holding U+0000 ("_x0000_") is UTF-16 too: an 8-bit text is shown only up to its first zero
// byte, and this one must be shown whole.
TSharedText* NewText(std::string_view utf8, bool ascii = false);

inline TCellValue TextValue(TSharedText* text) {
  return TCellValue::FromShared(text->IsWide() ? TVarType::varOleStr : TVarType::varString, text);
}

// The shared-string table as the cells use it: an index per item into the distinct texts, a short
// text held once however often it comes, so that a small file of millions of empty items stays
// small; and no more items than the limits allow (as many as a sheet has cells).
class SharedStringTable {
 public:
  explicit SharedStringTable(size_t maxItems) : maxItems_(maxItems) {}
  SharedStringTable(const SharedStringTable&) = delete;
  SharedStringTable& operator=(const SharedStringTable&) = delete;
  ~SharedStringTable() {
    for (const Distinct& d : texts_) d.Text->Release();
  }
  size_t Size() const { return size_; }
  TSharedText* At(size_t i) const { return texts_[items_[i >> kChunkBits][i & kChunkMask]].Text; }
  // Item i (below Size) when a cell can hold it as it is, with the kind of value it makes; else
  // null.
  TSharedText* FitsCell(size_t i, TVarType& kind) const {
    const Distinct& d = texts_[items_[i >> kChunkBits][i & kChunkMask]];
    kind = d.Kind;
    return d.Fits ? d.Text : nullptr;
  }
  // `ascii` when the text is known to be ASCII, which spares looking at it again.
  void Add(std::string_view utf8, const std::string& part, bool ascii = false) {
    if (size_ >= maxItems_)
      throw EXLSXError::TooBig(part, "tiene más textos compartidos de los que caben en una hoja");
    if (utf8.size() > kShortText) {
      Push(NewDistinct(utf8, ascii));
      return;
    }
    const auto known = short_.find(utf8);
    if (known != short_.end()) {
      Push(known->second);
      return;
    }
    const uint32_t index = NewDistinct(utf8, ascii);
    short_.emplace(std::string(utf8), index);
    Push(index);
  }

 private:
  static constexpr size_t kShortText = 15;  // held in a string without an allocation of its own
  // Items are kept in chunks of a fixed size: they grow without moving (no copy doubles the peak)
  // and an item is found with a shift and a mask, as every shared-text cell does.
  static constexpr size_t kChunkBits = 14, kChunkMask = (size_t{1} << kChunkBits) - 1;
  void Push(uint32_t index) {
    if ((size_ & kChunkMask) == 0)
      items_.push_back(std::make_unique_for_overwrite<uint32_t[]>(kChunkMask + 1));
    items_.back()[size_ & kChunkMask] = index;
    ++size_;
  }
  uint32_t NewDistinct(std::string_view utf8, bool ascii) {
    TSharedText* t = NewText(utf8, ascii);
    const TCellValue probe = TextValue(t);
    t->AddRef();
    texts_.push_back(Distinct{t, probe.Kind(), probe.TextLength() <= kLongestCellText});
    return static_cast<uint32_t>(texts_.size() - 1);
  }
  // A text as every cell that shows it takes it: asked once, not at each cell.
  struct Distinct {
    TSharedText* Text;
    TVarType Kind;
    bool Fits;
  };
  size_t maxItems_;
  std::vector<std::unique_ptr<uint32_t[]>> items_;
  size_t size_ = 0;
  std::vector<Distinct> texts_;
  // Looked up by the text as it comes, without making a string of it first.
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  std::unordered_map<std::string, uint32_t, Hash, std::equal_to<>> short_;
};

}  // namespace velmora::xlsx::detail
