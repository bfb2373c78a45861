// The workbook of a send is read once: the rows imported and the bytes kept come from the same
// read, the rows are those the path would give, and a failure names the file and leaves the table
// as it was.
#include "annex/LibroImportado.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "annex/FalloLibro.h"
#include "core/Platform.h"
#include "support/TempFolder.h"

namespace velmora::annex {
namespace {

const AnnexEntry& Annex(const char* path) { return *FindAnnexByPath(path); }

std::string Fixture(const char* name) { return std::string(VELMORA_FIXTURES) + "/" + name; }

TEST(ImportarLibro, KeepsTheBytesItReadAndImportsWhatThePathWould) {
  struct Case {
    const char* annex;
    const char* fixture;
  } cases[] = {
      {"anexo_6", "xls/anexo_6-libreoffice.xls"},
      {"anexo_6", "xlsx/anexo_6-libreoffice.xlsx"},
      {"anexo_d", "xls/anexo_d-xlwt.xls"},
      {"anexo_d", "xlsx/anexo_d-openpyxl.xlsx"},
  };
  const FormatSettings fs = FormatSettings::Invariant();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const std::string path = Fixture(c.fixture);
    SheetTable porRuta, porLibro;
    std::vector<double> avanceRuta, avanceLibro;
    ImportarExcel(Annex(c.annex), path, fs, porRuta, [&](double v) { avanceRuta.push_back(v); });
    const TLibroImportado libro = ImportarLibro(Annex(c.annex), path, fs, porLibro,
                                                [&](double v) { avanceLibro.push_back(v); });
    EXPECT_EQ(libro.Archivo, path);
    EXPECT_EQ(libro.Bytes, platform::ReadWholeFile(path));
    EXPECT_GT(porLibro.RowCount(), 0u);
    EXPECT_TRUE(porLibro == porRuta);
    EXPECT_EQ(avanceLibro, avanceRuta);
  }
}

TEST(ImportarLibro, AFailureNamesTheFileOrGivesTheReadersMessageAndLeavesTheTable) {
  const velmora::testing::TempFolder dir("velmora-libro");
  const std::string texto = dir.Write("texto.xls", "no es un libro");
  const std::string zipRoto = dir.Write("roto.xlsx", std::string("PK\x03\x04roto", 8));
  const std::string falta = (dir / "falta.xls").string();
  const std::string carpeta = dir.Path().string();
  const auto errorDe = [](auto&& importar) -> std::string {
    try {
      importar();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "(imported)";
  };
  const FormatSettings fs = FormatSettings::Invariant();
  struct Case {
    std::string path;
    // Empty: the one ImportarExcel gives over the path, after the sentence that tells the user
    // what happened.
    std::string message;
  } cases[] = {
      {falta, "No se pudo abrir el archivo \"" + falta + "\": No such file or directory"},
      {carpeta, "No se pudo leer el archivo \"" + carpeta + "\": Is a directory"},
      {texto, ""},
      {zipRoto, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    SheetTable antes;
    ImportarExcel(Annex("anexo_6"), Fixture("xls/anexo_6-libreoffice.xls"), fs, antes);
    SheetTable tabla = antes;
    const std::string esperado = !c.message.empty() ? c.message : errorDe([&] {
      SheetTable t = antes;
      ConTextoFalloLibro(c.path, [&] { ImportarExcel(Annex("anexo_6"), c.path, fs, t); });
    });
    EXPECT_EQ(errorDe([&] { ImportarLibro(Annex("anexo_6"), c.path, fs, tabla); }), esperado);
    EXPECT_NE(esperado, "(imported)");
    EXPECT_TRUE(tabla == antes);
  }
}

}  // namespace
}  // namespace velmora::annex
