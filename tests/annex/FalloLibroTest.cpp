// Every failure of the workbook readers and of the import reaches the user as one Spanish
// sentence followed by the reader's own text, unchanged.
#include "annex/FalloLibro.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "annex/ImportarExcel.h"
#include "core/Conversions.h"
#include "support/TempFolder.h"
#include "cfb/CFileErrors.h"
#include "workbook/model/XLSErrors.h"
#include "xlsx/XLSXErrors.h"

namespace velmora::annex {
namespace {

using xls::ECFileError;
using xls::EXLSError;

// These are the leading sentences TextoFalloLibro puts before the reader's own text. Each ends
// with the separator that joins the two.
const char* const kNoEsLibro =
    "El archivo no es un libro de Excel (.xls o .xlsx) o no se puede leer: ";
const char* const kConClave =
    "El libro está protegido con contraseña: guárdelo sin contraseña y vuelva a elegirlo. ";
const char* const kDanado =
    "El libro tiene datos dañados que no se pueden leer: ábralo en Excel, guárdelo de nuevo y "
    "vuelva a elegirlo. ";

// Gives each test three paths in one temporary folder: a readable text file with an .xls name, a
// name that is never created, and a folder with an .xls name. Members initialise in declaration
// order, so folder_ must stay first for the others to use it.
class FalloLibro : public ::testing::Test {
 protected:
  velmora::testing::TempFolder folder_{"velmora-fallo-libro"};
  const std::string existente_ = folder_.Write("texto.xls", "no soy un libro\n");
  const std::string ausente_ = (folder_ / "no-existe.xls").string();
  // The lambda is invoked at once, so the directory exists before any test body runs.
  const std::string carpeta_ = [this] {
    const auto p = folder_ / "carpeta.xls";
    std::filesystem::create_directory(p);
    return p.string();
  }();
};

TEST_F(FalloLibro, EachReaderFailureGetsItsSentence) {
  struct Case {
    const char* name;
    std::exception_ptr error;
    bool existe;
    std::string expected;
  };
  // Each error is wrapped in an exception_ptr so one table can hold reader errors of unrelated
  // types and rethrow them below.
  auto ptr = [](auto e) { return std::make_exception_ptr(e); };
  const std::string noAbre =
      "Can not open a file (probably it is already opened or does not exist)";
  // The same OPEN_DOCFILE error yields two different sentences depending on whether the path
  // passed alongside it names an existing file or a missing one. existe picks which path is
  // passed.
  const Case cases[] = {
      // A file that is there and readable is not "already opened": it is of another kind.
      {"not a workbook", ptr(ECFileError(xls::ECFILE_OPEN_DOCFILE)), true,
       "El archivo \"" + existente_ +
           "\" no es un libro de Excel (.xls ni .xlsx): su contenido es de otro tipo de archivo."},
      {"missing", ptr(ECFileError(xls::ECFILE_OPEN_DOCFILE)), false,
       "El archivo \"" + ausente_ + "\" no existe: " + noAbre},
      {"stream", ptr(ECFileError(xls::ECFILE_OPEN_STREAM)), true,
       kDanado + std::string("Can not open a stream")},
      {"storage", ptr(ECFileError(xls::ECFILE_OPEN_STORAGE)), true,
       kDanado + std::string("Can not open a storage")},
      {"position", ptr(ECFileError(xls::ECFILE_STREAM_SETPOSITION)), true,
       kDanado + std::string("Can not set stream position")},
      {"password", ptr(EXLSError::Message(xls::kMsgInvalidPassword)), true,
       kConClave + std::string("Error: file is protected, and password is invalid!")},
      {"strong", ptr(EXLSError::Message(xls::kMsgStrongEncryption)), true,
       kConClave + std::string("Error: strong encryption not supported.")},
      {"unsupported", ptr(EXLSError::Message(xls::kMsgUnsupportedEncryption)), true,
       kConClave +
           std::string("Error: data is protected, and this encryption type not supported.")},
      {"no Workbook stream", ptr(EXLSError(xls::EXLS_STREAMNOTFOUND, "Workbook")), true,
       "El archivo no es un libro de Excel 97 o posterior: si es un libro más antiguo, ábralo en "
       "Excel y guárdelo como .xlsx o .xls. Stream not found: Workbook. File format is not Excel "
       "97 or higher."},
      {"no sheets", ptr(EXLSError(xls::EXLS_NOSHEETS)), true,
       "El libro no tiene hojas. There are no sheets in the workbook."},
      {"record", ptr(EXLSError::Message(xls::kMsgRecordNotProcessed)), true,
       kDanado + std::string("Error: BIFF record can not be processed")},
      {"cell value", ptr(EXLSError(xls::EXLS_BADCELLVALUE)), true,
       kDanado + std::string("Invalid cell value or type.")},
      {"list index", ptr(xls::EListError(7)), true,
       kDanado + std::string("List index out of bounds (7)")},
      {"item index", ptr(xls::ERangeError::Item(3)), true,
       kDanado + std::string("List index (3) out of bounds")},
      {"sheet index", ptr(xls::ERangeError::Sheet(4)), true,
       "El libro no tiene esa hoja. List index (4) out of bounds !"},
      // The import's own sentence names the cell: the review's finding says the same.
      {"not a number",
       ptr(EVariantTypeCastError("línea 7, columna CUIT: «20-62143795-0» no es un número")), true,
       "línea 7, columna CUIT: «20-62143795-0» no es un número"},
      {"format", ptr(EConvertError("Format string too long")), true,
       "Una celda del libro tiene un formato que no se puede mostrar: cámbielo en Excel y vuelva a "
       "elegir el libro. Format string too long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      // Rethrowing restores the concrete type, so TextoFalloLibro receives it through a
      // std::exception reference, just as it would from a real reader.
      std::rethrow_exception(c.error);
    } catch (const std::exception& e) {
      EXPECT_EQ(TextoFalloLibro(e, c.existe ? existente_ : ausente_), c.expected);
    }
  }
}

// Whatever code a reader raises, the user gets a sentence before the reader's unchanged text.
TEST_F(FalloLibro, NoReaderCodeIsLeftWithoutASentence) {
  auto check = [this](const std::exception& e) {
    const std::string text = TextoFalloLibro(e, existente_);
    const std::string kept = e.what();
    // The text must be longer than the kept text by more than two characters, so a bare separator
    // in front of the reader's text does not pass.
    ASSERT_GT(text.size(), kept.size() + 2) << kept;
    EXPECT_EQ(text.substr(text.size() - kept.size()), kept);
    // rfind at position 0 matches only a prefix. These tests use it as a starts-with check.
    EXPECT_TRUE(text.rfind("El ", 0) == 0 || text.rfind("Una ", 0) == 0) << text;
  };
  // Opening a readable file of another kind is told without the reader's text (see above).
  for (int code = xls::ECFILE_CREATE_DOCFILE; code <= xls::ECFILE_COMMIT_STORAGE; ++code)
    if (code != xls::ECFILE_OPEN_DOCFILE)
      check(ECFileError(static_cast<xls::TCFileErrorCode>(code)));
  // Both loops walk every value between the first and last named enumerators. EXLS_NOERROR is
  // included and must get a sentence too.
  for (int code = xls::EXLS_NOERROR; code <= xls::EXLS_INVALIDHLINK; ++code)
    check(EXLSError(static_cast<xls::TXLSErrorCode>(code), "x"));
}

// Texts that already speak to the user in Spanish, and failures that are not the workbook's,
// pass unchanged.
TEST_F(FalloLibro, SpanishAndForeignFailuresPassUnchanged) {
  const std::runtime_error lectura("No se pudo abrir el archivo \"x.xls\": Permiso denegado");
  const xlsx::EXLSXError cifrado = xlsx::EXLSXError::Encrypted();
  const xlsx::EXLSXError danado = xlsx::EXLSXError::Damaged("zip");
  // The casts give the braced list a single element type, const std::exception*, so it can form an
  // initializer_list.
  for (const std::exception* e :
       {static_cast<const std::exception*>(&lectura), static_cast<const std::exception*>(&cifrado),
        static_cast<const std::exception*>(&danado)})
    EXPECT_EQ(TextoFalloLibro(*e, existente_), e->what());
}

TEST_F(FalloLibro, ConTextoFalloLibroRaisesTheSentence) {
  try {
    // What the callable throws comes back as a std::runtime_error carrying the mapped sentence,
    // here the damaged-data one.
    ConTextoFalloLibro(existente_, [] { throw ECFileError(xls::ECFILE_OPEN_STREAM); });
    ADD_FAILURE() << "nothing raised";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind(kDanado, 0), 0u) << e.what();
  }
  // When the callable does not throw, it runs exactly once and nothing is raised.
  int calls = 0;
  ConTextoFalloLibro(existente_, [&] { ++calls; });
  EXPECT_EQ(calls, 1);
}

// The import itself, on real files: a text file, a missing one and an encrypted workbook.
TEST_F(FalloLibro, TheImportSaysTheSentenceForRealFiles) {
  const AnnexEntry* annex = FindAnnexByPath("anexo_d");
  ASSERT_NE(annex, nullptr);
  // Only the start of each message is checked, because the text after the sentence comes from the
  // real reader.
  const struct {
    std::string file;
    std::string prefix;
  } cases[] = {
      {existente_, "El archivo \"" + existente_ + "\" no es un libro de Excel (.xls ni .xlsx)"},
      {ausente_, "El archivo \"" + ausente_ + "\" no existe: "},
      // A folder named like a workbook exists but cannot be read as a file: the reader's text.
      {carpeta_, kNoEsLibro},
      {std::string(VELMORA_FIXTURES) + "/xls/encrypted-libreoffice.xls", kConClave},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // The table is declared inside the loop, so each case imports into an empty one.
    SheetTable table;
    try {
      ConTextoFalloLibro(
          c.file, [&] { ImportarExcel(*annex, c.file, FormatSettings::Invariant(), table); });
      ADD_FAILURE() << "imported";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.prefix, 0), 0u) << e.what();
    }
  }
}

}  // namespace
}  // namespace velmora::annex
