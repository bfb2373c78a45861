// The send the main window hands to the log window: its message and its history record come from
// one call, so the period, kind and version the history keeps are the ones the message carried,
// and the workbook kept is the one read at the import, byte for byte.
#include "app/ui/uArmadoEnvio.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "annex/uAnexosJSONObjects.h"
#include "annex/uMensajeJSON.h"

namespace velmora::app {
namespace {

struct Case {
  int year, month;
  bool rectificativa;
  int32_t version;
  const char* periodoEnMensaje;
};

TEST(ArmarEnvio, MessageAndRecordCarryTheSamePeriodKindAndVersion) {
  const Case cases[] = {
      {2024, 5, false, 0, "2024-05-01"},
      {2024, 12, true, 1, "2024-12-01"},
      {2025, 1, true, 37, "2025-01-01"},
  };
  annex::SheetTable tabla;
  tabla.SetColumns(annex::ColumnSpecsFor(*annex::FindAnnexByPath("anexo_d")));
  tabla.AddRows(2);
  tabla.SetText(0, 0, "1");
  tabla.SetNumber(0, 1, 1500.25);
  tabla.SetText(1, 0, "2");
  tabla.SetVisible(1, false);  // a filtered-out row is still sent
  const FormatSettings fs = FormatSettings::Invariant();
  const api::TLibroImportado libro{"/datos/anexo d.xls", std::string("\xD0\xCF\0\x11z", 5)};
  const std::regex cabecera(
      R"re(^\{"PERIODO":"([0-9-]+)","TIPO": "([a-z]+)","VERSION": (-?[0-9]+),"LOTE": )re");

  for (const Case& c : cases) {
    SCOPED_TRACE(c.periodoEnMensaje);
    const TDateTime periodo = EncodeDate(c.year, c.month, 1);
    const std::string tipo = annex::TipoEnvio(c.rectificativa);
    const TEnvioArmado envio = ArmarEnvio(periodo, tipo, c.version, "/anexo_d", tabla, fs, libro);

    EXPECT_EQ(envio.Mensaje, annex::ArmarMensajeJSON(periodo, tipo, c.version, tabla, fs));
    std::smatch m;
    ASSERT_TRUE(std::regex_search(envio.Mensaje, m, cabecera)) << envio.Mensaje;
    EXPECT_EQ(m[1].str(), c.periodoEnMensaje);
    EXPECT_EQ(m[2].str(), envio.Registro.Tipo);
    EXPECT_EQ(std::stoi(m[3].str()), envio.Registro.Version);
    EXPECT_EQ(envio.Registro.Periodo, periodo);
    EXPECT_EQ(envio.Registro.Version, c.version);
    EXPECT_EQ(envio.Registro.URLMethod, "/anexo_d");
    EXPECT_EQ(envio.Registro.Archivo, libro.Archivo);
    EXPECT_EQ(envio.Registro.ArchivoBytes, libro.Bytes);  // NUL bytes included
    // The answer's part is filled in only once the service has accepted the send.
    EXPECT_TRUE(envio.Registro.OperationId.empty());
    EXPECT_EQ(envio.Registro.Rows, 0);
  }
}

}  // namespace
}  // namespace velmora::app
