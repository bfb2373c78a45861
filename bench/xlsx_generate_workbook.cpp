// Writes the .xlsx twin of the load benchmark's workbook to a file, for timing the whole program:
//   xlsx_generate_workbook OUT.xlsx [ROWS [STRINGS]]   (defaults 65535 and 140000)
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "xlsx_workbook_generator.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "uso: %s OUT.xlsx [ROWS [STRINGS]]\n", argv[0]);
    return 2;
  }
  const int rows = argc > 2 ? std::atoi(argv[2]) : 65535;
  const int strings = argc > 3 ? std::atoi(argv[3]) : 140000;
  if (rows < 1 || rows > 65535 || strings < 1) {
    std::fprintf(stderr, "ROWS 1..65535, STRINGS 1 or more\n");
    return 2;
  }
  const std::string bytes = velmora::xlsx::bench::GenerateLoadXlsx(rows, strings);
  std::ofstream out(argv[1], std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return out ? 0 : 1;
}
