// The file name proposed for a send's stored workbook.
#include "app/ui/uNombreArchivoEnviado.h"

#include <gtest/gtest.h>

#include "core/DateTime.h"

namespace velmora::app {
namespace {

TEST(NombreArchivoEnviado, AnnexPeriodOperationAndTheWorkbooksExtension) {
  const std::string xls("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 rest", 13);
  const std::string xlsx("PK\x03\x04 rest", 9);
  const TDateTime mayo = EncodeDate(2024, 5, 1);
  const struct {
    const char* anexo;
    TDateTime periodo;
    const char* operacion;
    std::string libro;
    const char* nombre;
  } cases[] = {
      {"anexo_6", mayo, "op-123", xls, "anexo_6_2024-05_op-123.xls"},
      {"anexo_6", mayo, "op-123", xlsx, "anexo_6_2024-05_op-123.xlsx"},
      {"anexo_vinculacion_y_control", EncodeDate(1999, 12, 31), "A1", xls,
       "anexo_vinculacion_y_control_1999-12_A1.xls"},
      // An id from the service never becomes a path, a hidden file or a name hard to type.
      {"anexo_d", mayo, "../../etc/passwd", xls, "anexo_d_2024-05_etc_passwd.xls"},
      {"anexo_d", mayo, "a/b c\t\"d\"", xls, "anexo_d_2024-05_a_b_c_d.xls"},
      {"anexo_d", mayo, "señal", xls, "anexo_d_2024-05_señal.xls"},
      {"anexo_d", mayo, "", xls, "anexo_d_2024-05.xls"},
      {"", 0, "", xlsx, "envio.xlsx"},
      {"anexo_d", mayo, "x", "", "anexo_d_2024-05_x.xls"},
  };
  for (const auto& c : cases) {
    history::TFilaEnvio envio;
    envio.AnexoEnviado = c.anexo;
    envio.Periodo = c.periodo;
    envio.IdentificacionEnvio = c.operacion;
    EXPECT_EQ(NombreArchivoEnviado(envio, c.libro), c.nombre) << c.operacion;
  }
}

}  // namespace
}  // namespace velmora::app
