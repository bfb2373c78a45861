// The template of every annex: written, read back by our readers (the header row exactly as the
// catalogue names the columns, the formats and validations in the package) and by openpyxl; then
// filled by openpyxl with valid rows it imports with no findings, into the same message as the
// same rows written to .xls by the tests' own writer. And where the file goes: private, replaced
// whole, refused with one line when its folder cannot take it.
#include <gtest/gtest.h>
#include <locale.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "PythonScript.h"
#include "annex/ImportReview.h"
#include "annex/ImportarExcel.h"
#include "annex/uAnexosJSONObjects.h"
#include "annex/uMensajeJSON.h"
#include "core/DateTime.h"
#include "export/LibroXlsx.h"
#include "export/PlantillaAnexo.h"
#include "support/CommandRunner.h"
#include "support/Files.h"
#include "support/TempFolder.h"
#include "support/XlsTestWriter.h"
#include "workbook/WorkbookOpener.h"
#include "workbook/model/XLSFile.h"
#include "xlsx/XLSXPackage.h"

namespace velmora::exportacion {
namespace {

using annex::AnnexEntry;
using velmora::testing::RunCli;
using velmora::testing::TempFolder;

// The elements of one name in a package part, with their attributes; for styles.xml the cell
// formats (xf) are only those inside cellXfs.
struct Elementos : xlsx::XmlPartHandler {
  explicit Elementos(std::string nombre) : nombre_(std::move(nombre)) {}
  void Start(std::string_view name, const xlsx::XmlAttributes& atts) override {
    if (name == "cellXfs") dentroCellXfs_ = true;
    if (name != nombre_ || (name == "xf" && !dentroCellXfs_)) return;
    std::map<std::string, std::string> a;
    atts.ForEach([&a](std::string_view k, const char* v) { a[std::string(k)] = v; });
    hallados.push_back(std::move(a));
  }
  void End(std::string_view name, std::string&) override {
    if (name == "cellXfs") dentroCellXfs_ = false;
  }
  std::vector<std::map<std::string, std::string>> hallados;

 private:
  std::string nombre_;
  bool dentroCellXfs_ = false;
};

std::vector<std::map<std::string, std::string>> Leer(xlsx::XlsxPackage& p, const std::string& part,
                                                     const std::string& elemento) {
  Elementos e(elemento);
  p.Parse(part, e);
  return e.hallados;
}

// What the catalogue says a column's cells hold, and the number format that follows from it.
std::string FormatoEsperado(const annex::SheetColumn& c) {
  switch (c.kind) {
    case annex::ColumnKind::Date: return "dd/mm/yyyy";
    case annex::ColumnKind::Number: return c.mask.empty() ? "0" : "#,##0.00";
    case annex::ColumnKind::Text: return "@";
  }
  return "";
}

// The number format of each column of the first sheet, as the package's <col> styles give it.
std::vector<std::string> FormatosDeColumnas(xlsx::XlsxPackage& p, size_t columnas) {
  std::map<int, std::string> codigos = {{0, "General"}, {1, "0"}, {4, "#,##0.00"}, {49, "@"}};
  for (auto& f : Leer(p, "xl/styles.xml", "numFmt"))
    codigos[std::stoi(f["numFmtId"])] = f["formatCode"];
  const auto xfs = Leer(p, "xl/styles.xml", "xf");
  std::vector<std::string> formatos(columnas, "(sin formato)");
  for (auto& col : Leer(p, "xl/worksheets/sheet1.xml", "col")) {
    const auto xf = xfs.at(static_cast<size_t>(std::stoi(col["style"])));
    const std::string codigo = codigos[std::stoi(xf.at("numFmtId"))];
    for (int c = std::stoi(col["min"]); c <= std::stoi(col["max"]); ++c)
      if (static_cast<size_t>(c) <= columnas) formatos[static_cast<size_t>(c - 1)] = codigo;
  }
  return formatos;
}

// Three valid rows of an annex, cell by cell: a number, a date or a text by the column's kind.
// Texts keep leading zeros and dashes; CUITs (number or text) have right check digits.
struct Celda {
  annex::ColumnKind kind;
  double numero = 0;
  std::string texto;
  DateParts fecha{};
};

std::vector<std::vector<Celda>> FilasValidas(const AnnexEntry& annex) {
  const double cuits[] = {30712345671.0, 20123456786.0, 33474516852.0};
  const double importes[] = {1234.56, -0.5, 1000000.25};
  const DateParts fechas[] = {{2024, 1, 31}, {2024, 2, 29}, {2023, 12, 1}};
  std::vector<std::vector<Celda>> filas(3);
  for (size_t r = 0; r < 3; ++r) {
    for (const auto& col : annex::ColumnSpecsFor(annex)) {
      const bool cuit = col.caption.find("CUIT") != std::string::npos;
      Celda c{col.kind};
      switch (col.kind) {
        case annex::ColumnKind::Number: c.numero = cuit ? cuits[r] : importes[r]; break;
        case annex::ColumnKind::Date: c.fecha = fechas[r]; break;
        case annex::ColumnKind::Text:
          c.texto = cuit ? std::to_string(static_cast<int64_t>(cuits[r]))
                         : "00" + std::to_string(r + 1) + "-" + col.caption.substr(0, 4) + " ñ";
          break;
      }
      filas[r].push_back(c);
    }
  }
  return filas;
}

nlohmann::json LoEsperado(const AnnexEntry& annex, const std::vector<std::vector<Celda>>& filas) {
  nlohmann::json esperado;
  esperado["sheet"] = annex.caption;
  esperado["columns"] = nlohmann::json::array();
  for (const auto& col : annex::ColumnSpecsFor(annex)) {
    const char* kind = col.kind == annex::ColumnKind::Date     ? "date"
                       : col.kind == annex::ColumnKind::Number ? "number"
                                                               : "text";
    esperado["columns"].push_back({{"caption", col.caption}, {"kind", kind}, {"mask", col.mask}});
  }
  esperado["rows"] = nlohmann::json::array();
  for (const auto& fila : filas) {
    nlohmann::json f = nlohmann::json::array();
    for (const Celda& c : fila) {
      char iso[16];
      std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", c.fecha.year, c.fecha.month, c.fecha.day);
      if (c.kind == annex::ColumnKind::Number)
        f.push_back(c.numero);
      else if (c.kind == annex::ColumnKind::Date)
        f.push_back(iso);
      else
        f.push_back(c.texto);
    }
    esperado["rows"].push_back(f);
  }
  return esperado;
}

// The .xls twin: the same header line and rows, written by the tests' own writer.
void EscribirGemeloXls(const AnnexEntry& annex, const std::vector<std::vector<Celda>>& filas,
                       const std::string& path) {
  velmora::testing::TestWorkbook wb;
  const uint16_t fecha = wb.AddBuiltinFormat(14);
  const auto cols = annex::ColumnSpecsFor(annex);
  for (size_t c = 0; c < cols.size(); ++c) wb.Text(0, static_cast<int>(c), cols[c].caption);
  for (size_t r = 0; r < filas.size(); ++r)
    for (size_t c = 0; c < filas[r].size(); ++c) {
      const Celda& v = filas[r][c];
      const int row = static_cast<int>(r + 1), col = static_cast<int>(c);
      if (v.kind == annex::ColumnKind::Number)
        wb.Number(row, col, v.numero);
      else if (v.kind == annex::ColumnKind::Date)
        wb.Number(row, col, EncodeDate(v.fecha.year, v.fecha.month, v.fecha.day), fecha);
      else
        wb.Text(row, col, v.texto);
    }
  wb.Save(path);
}

struct Importado {
  annex::SheetTable tabla;
  std::vector<annex::Finding> hallazgos;
  std::string mensaje;
};

Importado Importar(const AnnexEntry& annex, const std::string& path) {
  Importado i;
  const FormatSettings fs = FormatSettings::Invariant();
  annex::ImportSurvey survey;
  annex::ImportarExcel(annex, path, fs, i.tabla, {}, &survey);
  i.hallazgos = annex::ReviewImport(annex, i.tabla, survey);
  i.mensaje = annex::ArmarMensajeJSON(EncodeDate(2024, 1, 1), "original", 0, i.tabla, fs);
  return i;
}

std::string Describir(const std::vector<annex::Finding>& hallazgos) {
  std::string out;
  for (const auto& h : hallazgos)
    out += std::to_string(h.line) + " [" + h.column + "] " + annex::SeverityName(h.severity) +
           ": " + h.text + "\n";
  return out;
}

std::string DelAnexo(const AnnexEntry& annex) {
  return (std::string_view(annex.caption).starts_with("Anexo") ? "del " : "de ") +
         std::string(annex.caption);
}

TEST(TemplateOfEveryAnnex, ReadsBackFillsInAndSendsTheMessageOfItsXlsTwin) {
  const TempFolder dir("velmora-plantillas");
  ASSERT_EQ(annex::Catalogue().size(), 17u);
  for (const AnnexEntry& annex : annex::Catalogue()) {
    SCOPED_TRACE(annex.caption);
    const std::string nombre(annex.Name());
    const std::string plantilla = (dir / NombrePlantilla(annex)).string();
    EscribirPlantilla(annex, plantilla);
    const auto cols = annex::ColumnSpecsFor(annex);

    // Our reader: the sheets, and the header row exactly as the catalogue names the columns.
    xls::TXLSFile libro;
    workbook::OpenWorkbook(libro, plantilla);
    const xls::TSheets& hojas = libro.Workbook().Sheets();
    ASSERT_EQ(hojas.Count(), 2);
    EXPECT_EQ(hojas.GetSheet(0)->Name, annex.caption);
    EXPECT_EQ(hojas.GetSheet(1)->Name, "Instrucciones");
    std::vector<std::string> encabezados, esperados;
    for (const xls::TCell* celda : hojas.GetSheet(0)->Cells().SortedByPosition()) {
      EXPECT_EQ(celda->Row(), 0) << "the first sheet holds the header line only";
      encabezados.push_back(celda->GetValueAsString(FormatSettings::Invariant()));
    }
    for (const auto& c : cols) esperados.push_back(c.caption);
    EXPECT_EQ(encabezados, esperados);

    // Our package reader: each column's number format, a validation per typed column over its
    // data lines and an input message on every header cell.
    auto paquete = xlsx::XlsxPackage::OpenFile(plantilla, {});
    std::vector<std::string> formatos, formatosEsperados;
    for (const auto& c : cols) formatosEsperados.push_back(FormatoEsperado(c));
    EXPECT_EQ(FormatosDeColumnas(*paquete, cols.size()), formatosEsperados);
    std::map<std::string, std::string> validaciones;  // sqref -> type
    size_t mensajes = 0;
    for (auto& v : Leer(*paquete, "xl/worksheets/sheet1.xml", "dataValidation")) {
      validaciones[v["sqref"]] = v.count("type") ? v["type"] : "any";
      if (!v["prompt"].empty()) ++mensajes;
    }
    EXPECT_EQ(mensajes, cols.size());
    for (size_t c = 0; c < cols.size(); ++c) {
      const std::string letra(1, static_cast<char>('A' + c));  // no annex passes column Z
      const std::string rango = letra + "2:" + letra + "65536";
      const bool cuit = cols[c].caption.find("CUIT") != std::string::npos;
      const std::string tipo = cols[c].kind == annex::ColumnKind::Date ? "date"
                               : cols[c].kind == annex::ColumnKind::Number
                                   ? (cuit ? "whole" : "decimal")
                               : cuit ? "custom"
                                      : "";
      EXPECT_EQ(validaciones.count(rango) ? validaciones[rango] : "", tipo) << cols[c].caption;
      EXPECT_EQ(validaciones[letra + "1"], "any") << cols[c].caption;
    }

    // Imported as it is: no rows, and the one finding that says so.
    const Importado vacia = Importar(annex, plantilla);
    EXPECT_EQ(vacia.tabla.RowCount(), 0u);
    const std::vector<annex::Finding> unaSola = {
        {0,
         "",
         annex::Severity::Error,
         "El libro no tiene filas de datos " + DelAnexo(annex) + ": se enviarían 0 filas.",
         {}}};
    EXPECT_EQ(vacia.hallazgos, unaSola) << Describir(vacia.hallazgos);

    // openpyxl checks what it reads and fills the template with valid rows.
    const auto filas = FilasValidas(annex);
    const std::string esperado = dir.Write(nombre + ".json", LoEsperado(annex, filas).dump());
    const std::string llena = (dir / (nombre + "-llena.xlsx")).string();
    const auto script =
        velmora::testing::RunPythonScript("plantilla_openpyxl.py", {plantilla, esperado, llena});
    ASSERT_EQ(script.code, 0) << script.output;

    const std::string gemelo = (dir / (nombre + "-gemelo.xls")).string();
    EscribirGemeloXls(annex, filas, gemelo);
    const Importado llenada = Importar(annex, llena);
    const Importado xls = Importar(annex, gemelo);
    EXPECT_EQ(llenada.tabla.RowCount(), 3u);
    EXPECT_TRUE(llenada.hallazgos.empty()) << Describir(llenada.hallazgos);
    EXPECT_TRUE(xls.hallazgos.empty()) << Describir(xls.hallazgos);
    EXPECT_EQ(llenada.mensaje, xls.mensaje);
  }
}

TEST(TemplateOfEveryAnnex, ImportedAsAnotherAnnexIsAnError) {
  const TempFolder dir("velmora-plantilla-ajena");
  const auto catalogo = annex::Catalogue();
  for (size_t i = 0; i < catalogo.size(); ++i) {
    const AnnexEntry& de = catalogo[i];
    const AnnexEntry& como = catalogo[(i + 1) % catalogo.size()];
    SCOPED_TRACE(std::string(de.caption) + " imported as " + como.caption);
    const std::string plantilla = (dir / NombrePlantilla(de)).string();
    EscribirPlantilla(de, plantilla);
    const Importado i2 = Importar(como, plantilla);
    EXPECT_GT(annex::CountFindings(i2.hallazgos).errors, 0u) << Describir(i2.hallazgos);
  }
}

TEST(TemplateFile, IsPrivateAndReplacesTheFileThereWhole) {
  const TempFolder dir("velmora-plantilla-archivo");
  const std::string destino = dir.Write("plantilla_anexo_d.xlsx", "lo que había");
  ::chmod(destino.c_str(), 0644);
  const auto r = RunCli({"template", "--annex", "anexo_d", "--output", destino});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "Plantilla del Anexo D guardada en " + destino + "\n");
  struct stat st {};
  ASSERT_EQ(::stat(destino.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string bytes = velmora::testing::ReadFile(destino);
  EXPECT_EQ(bytes.substr(0, 2), "PK");
  // Nothing but the template is left in the folder.
  size_t archivos = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path())) ++archivos;
  EXPECT_EQ(archivos, 1u);
}

TEST(TemplateFile, ALinkStaysAndTheFileItNamesIsReplaced) {
  const TempFolder dir("velmora-plantilla-enlace");
  const std::string real = dir.Write("real.xlsx", "viejo");
  const std::string enlace = (dir / "enlace.xlsx").string();
  std::filesystem::create_symlink(real, enlace);
  const auto r = RunCli({"template", "--annex", "anexo_b", "--output", enlace});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(std::filesystem::is_symlink(enlace));
  EXPECT_EQ(velmora::testing::ReadFile(real).substr(0, 2), "PK");
}

TEST(TemplateFile, AFolderThatCannotTakeItGetsOneSpanishLineAndExit2) {
  const TempFolder dir("velmora-plantilla-carpeta");
  const std::string archivo = dir.Write("no-es-carpeta", "x");
  struct Caso {
    std::string salida;
    std::string error;
  };
  const Caso casos[] = {
      {(dir / "falta" / "p.xlsx").string(),
       "No se puede guardar \"" + (dir / "falta" / "p.xlsx").string() + "\" en la carpeta \"" +
           (dir / "falta").string() + "\": no existe\n"},
      {archivo + "/p.xlsx", "No se puede guardar \"" + archivo + "/p.xlsx\" en la carpeta \"" +
                                archivo + "\": no existe\n"},
      {dir.Path().string(),
       "No se puede guardar \"" + dir.Path().string() + "\": es una carpeta\n"},
  };
  for (const Caso& c : casos) {
    const auto r = RunCli({"template", "--annex", "anexo_d", "--output", c.salida});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, c.error);
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(velmora::testing::ReadFile(archivo), "x");
}

TEST(TemplateFile, AWorkbookThatFailsHalfwayLeavesTheOldFileAndNoTemporaryOne) {
  const TempFolder dir("velmora-plantilla-fallo");
  const std::string destino = dir.Write("libro.xlsx", "lo que había");
  {
    TLibroXlsx libro(destino);
    libro.Hoja("Hoja");
    // A second sheet of the same name is refused by the library: the workbook is never saved.
    EXPECT_THROW(libro.Hoja("Hoja"), EArchivoNoEscrito);
  }
  EXPECT_EQ(velmora::testing::ReadFile(destino), "lo que había");
  size_t archivos = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path())) ++archivos;
  EXPECT_EQ(archivos, 1u);
}

// A desktop whose locale writes "1234,56" (the window runs under the user's locale): the numbers
// of the workbook are still written as every reader takes them.
TEST(TemplateFile, ACommaDecimalLocaleWritesNumbersEveryReaderTakes) {
  const TempFolder dir("velmora-plantilla-locale");
  const std::string antes = ::setlocale(LC_ALL, nullptr);
  if (!::setlocale(LC_ALL, "es_AR.UTF-8")) GTEST_SKIP() << "es_AR.UTF-8 is not installed";
  const std::string plantilla = (dir / "plantilla_anexo_6.xlsx").string();
  EXPECT_NO_THROW(EscribirPlantilla(*annex::FindAnnexByPath("anexo_6"), plantilla));
  ::setlocale(LC_ALL, antes.c_str());
  xls::TXLSFile libro;
  ASSERT_NO_THROW(workbook::OpenWorkbook(libro, plantilla));
  // CAPITAL_SUSCRIPTO's example on the instructions sheet, and a date's.
  const xls::TSheet* instrucciones = libro.Workbook().Sheets().GetSheet(1);
  std::vector<std::string> ejemplos;
  for (const xls::TCell* c : instrucciones->Cells().SortedByPosition())
    if (c->Col() == 3 && (c->Row() == 6 || c->Row() == 10))
      ejemplos.push_back(c->GetValueAsString(FormatSettings::Invariant()));
  EXPECT_EQ(ejemplos, (std::vector<std::string>{"15/03/2024", "1,234.56"}));
  const auto script = velmora::testing::RunPythonScript(
      "plantilla_openpyxl.py",
      {plantilla,
       dir.Write("esperado.json", LoEsperado(*annex::FindAnnexByPath("anexo_6"), {}).dump()),
       (dir / "llena.xlsx").string()});
  EXPECT_EQ(script.code, 0) << script.output;
}

TEST(TemplateCommand, AnUnknownAnnexIsAUsageError) {
  const auto r = RunCli({"template", "--annex", "anexo_z", "--output", "/tmp/x.xlsx"});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err.substr(0, 26), "anexo desconocido: anexo_z");
}

}  // namespace
}  // namespace velmora::exportacion
