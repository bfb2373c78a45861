// One value of a pick list: the data value behind an item text, read in the usual kinds.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "orm/uValor.h"

namespace velmora::orm {

class TDatoCombo {
 public:
  explicit TDatoCombo(TValor Dato) : FDato(std::move(Dato)) {}
  int32_t AsInteger() const { return FDato.AsInteger(FormatSettings::Invariant()); }
  std::string AsString() const { return FDato.AsString(FormatSettings::Invariant()); }
  TDateTime AsDateTime() const { return FDato.AsDateTime(FormatSettings::Invariant()); }
  const TValor& AsVariant() const { return FDato; }

 private:
  TValor FDato;
};

// A list of item texts, each with the data value behind it (a pick list). The values belong
// to whoever fills the list: ClearValues destroys them. OnChange, when set, is called once
// after a fill.
struct TItemsCombo {
  struct Item {
    std::string Texto;
    TDatoCombo* Dato = nullptr;
  };
  std::vector<Item> Items;
  bool Sorted = false;
  std::function<void()> OnChange;

  void Clear() { Items.clear(); }
  // Destroys the values and empties the list.
  void ClearValues() {
    for (auto& i : Items) delete i.Dato;
    Items.clear();
  }
};

}  // namespace velmora::orm
