// The compound-file layer alone: header, DIFAT/FAT/mini FAT chains, directory tree and stream
// reads. Anything but ECFileError leaving the container is a finding.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cfb/CFile.h"

using namespace velmora::xls;

namespace {
void ReadAll(TCFileStorage& storage) {
  std::vector<uint8_t> buffer(4096);
  for (int i = 0; i < storage.Count(); ++i) {
    TCFileItem* item = storage.GetItem(i);
    if (item->IsStorage()) {
      ReadAll(*static_cast<TCFileStorage*>(item));
      continue;
    }
    auto* stream = static_cast<TCFileStream*>(item);
    stream->SetPosition(0);
    while (stream->Read(buffer.data(), static_cast<int32_t>(buffer.size())) > 0) {
    }
    stream->Seek(-3, 2);
    uint32_t dw;
    stream->ReadDWord(dw);
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    auto file = TCFile::CreateFromBytes(std::vector<uint8_t>(data, data + size));
    ReadAll(file->Root());
    file->Root().FindItem("workbook");
  } catch (const ECFileError&) {
  }
  return 0;
}
