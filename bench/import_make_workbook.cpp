// Writes the benchmark's full Anexo A workbook to a file, for timing the whole process:
//   bench_import_make_workbook /tmp/anexo_a.xls [ROWS]
//   /usr/bin/time -v velmora-anexos message --annex anexo_a --workbook /tmp/anexo_a.xls >/dev/null
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "import_workbook.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "uso: %s ARCHIVO [FILAS]\n", argv[0]);
    return 2;
  }
  const int rows = argc > 2 ? std::atoi(argv[2]) : 65535;
  if (rows < 0 || rows > 65535) {
    std::fprintf(stderr, "FILAS entre 0 y 65535\n");
    return 2;
  }
  try {
    velmora::bench::MakeAnexoAWorkbook(rows).Save(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
  return 0;
}
