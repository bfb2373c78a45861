/*
 * Holds the compiled-in annex catalogue and turns an annex's fields into grid columns. Each annex
 * has a static array of fields (property name and value kind, in declaration order), and
 * kCatalogue ties each array to its button, caption, endpoint path and record type name. Callers
 * get an entry from Catalogue or FindAnnexByPath, then pass it to ColumnSpecsFor, whose result has
 * the shape SheetTable::SetColumns takes. Every array has static storage, so the spans and entry
 * pointers handed out stay valid for the whole run.
 */
#include "annex/uAnexosJSONObjects.h"

namespace velmora::annex {

namespace {

// Generated once from the annex layouts; each list is in property declaration order.
// Laid out by hand, one field a line.
// clang-format off
const RowField kTWSAnexo6LOTE[] = {
    {"TIPO_OPERACION", ValueKind::Text},
    {"TIPO_SOCIO", ValueKind::Text},
    {"CUIT", ValueKind::Number},
    {"NOMBRE", ValueKind::Text},
    {"TIPO_ACTA", ValueKind::Text},
    {"FECHA_ACTA", ValueKind::Date},
    {"ACTA_NRO", ValueKind::Text},
    {"FECHA_DE_TRANSACCION", ValueKind::Date},
    {"MODALIDAD", ValueKind::Text},
    {"CAPITAL_SUSCRIPTO", ValueKind::Number},
    {"CAPITAL_INTEGRADO", ValueKind::Number},
    {"CEDENTE_CUIT", ValueKind::Number},
    {"CEDENTE_NOMBRE", ValueKind::Text},
};
// CUIT_PARTICIPE, LIBRADOR_CUIT and CUIT_ACREEDOR get an empty mask because their names contain
// "CUIT". ORIGEN, PLAZO and GRACIA are plain Number fields, so they get "#,0.00".
const RowField kTWSAnexoALOTE[] = {
    {"NRO", ValueKind::Text},
    {"CUIT_PARTICIPE", ValueKind::Number},
    {"ASOCIACIONES", ValueKind::Text},
    {"RAZON_SOCIAL", ValueKind::Text},
    {"SECTOR_MIPYME", ValueKind::Text},
    {"TRAMO_MIPYME", ValueKind::Text},
    {"ORIGEN", ValueKind::Number},
    {"CODIGO", ValueKind::Text},
    {"TIPO_GARANTIA", ValueKind::Text},
    {"IMPORTE", ValueKind::Number},
    {"MONEDA", ValueKind::Text},
    {"LIBRADOR_NOMBRE", ValueKind::Text},
    {"LIBRADOR_CUIT", ValueKind::Number},
    {"NRO_OPERACION_BOLSA", ValueKind::Text},
    {"ACREEDOR", ValueKind::Text},
    {"CUIT_ACREEDOR", ValueKind::Number},
    {"IMPORTE_CRED_GARANT", ValueKind::Number},
    {"MONEDA_CRED_GARANT", ValueKind::Text},
    {"TASA", ValueKind::Text},
    {"PUNTOS_ADIC_CRED_GARANT", ValueKind::Number},
    {"PLAZO", ValueKind::Number},
    {"GRACIA", ValueKind::Number},
    {"PERIODICIDAD", ValueKind::Text},
    {"SISTEMA", ValueKind::Text},
    {"SINDICADAS", ValueKind::Text},
};
// VENCIMIENTO is declared Number, not Date. Its grid column is therefore a right-aligned number
// column masked "#,0.00", and the message writes it unquoted as a number.
const RowField kTWSAnexoBLOTE[] = {
    {"NRO_ORDEN", ValueKind::Text},
    {"NRO_CUOTA", ValueKind::Number},
    {"VENCIMIENTO", ValueKind::Number},
    {"MONTO_CUOTA_GTIA", ValueKind::Number},
};
// The three FECHA_VENC fields are also Number. They become "#,0.00" number columns, not date
// columns.
const RowField kTWSAnexoCLOTE[] = {
    {"NRO_GARANTIA", ValueKind::Text},
    {"NUMERO_CUOTA_CUYO_VENC_MODIFICA", ValueKind::Number},
    {"FECHA_VENC_CUOTA", ValueKind::Number},
    {"FECHA_VENC_CUOTA_NUEVA", ValueKind::Number},
    {"MONTO_CUOTA", ValueKind::Number},
    {"SALDO_AL_VENCIMIENTO", ValueKind::Number},
};
const RowField kTWSAnexoDLOTE[] = {
    {"NRO_ORDEN", ValueKind::Text},
    {"SALDO_PROMEDIO_MENSUAL", ValueKind::Number},
};
const RowField kTWSAnexoELOTE[] = {
    {"NRO_GARANTIA", ValueKind::Text},
    {"FECHA_REAFIANZA", ValueKind::Date},
    {"SALDO_VIGENTE", ValueKind::Number},
    {"REAFIANZADO", ValueKind::Number},
    {"RAZON_SOCIAL", ValueKind::Text},
    {"CUIT", ValueKind::Number},
};
// The two CUIT fields get mask "". The six balance fields get "#,0.00", since none of their names
// contains "CUIT".
const RowField kTWSAnexoFLOTE[] = {
    {"CUIT_PART", ValueKind::Number},
    {"CUIT_ACREEDOR", ValueKind::Number},
    {"SLDO_FINANC", ValueKind::Number},
    {"SLDO_COMER", ValueKind::Number},
    {"SLDO_TEC", ValueKind::Number},
    {"COMERCIAL", ValueKind::Number},
    {"FINANCIERO", ValueKind::Number},
    {"TECNICO", ValueKind::Number},
};
// CUIT_PARTICIPE_O_TERCERO is Text, so it becomes a left-aligned text column and never reaches the
// mask check.
const RowField kTWSAnexoGLOTE[] = {
    {"NRO_DE_GARANTIA", ValueKind::Text},
    {"CUIT_PARTICIPE_O_TERCERO", ValueKind::Text},
    {"CODIGO_DE_GARANTIA", ValueKind::Text},
    {"TIPO_DE_GARANTIA", ValueKind::Text},
    {"MENOR_31_DIAS", ValueKind::Number},
    {"MAS_365_DIAS", ValueKind::Number},
    {"MENOR_180_DIAS", ValueKind::Number},
    {"MENOR_365_DIAS", ValueKind::Number},
    {"MENOR_90_DIAS", ValueKind::Number},
    {"TOTAL", ValueKind::Number},
    {"VALOR_CONTRAGARANTIAS", ValueKind::Number},
};
const RowField kTWSAnexoH1LOTE[] = {
    {"FECHA_MOVIMIENTO", ValueKind::Date},
    {"NRO_GARANTIA", ValueKind::Text},
    {"CAIDA", ValueKind::Number},
    {"RECUPERO", ValueKind::Number},
    {"INCOBRABLES_PERIODO", ValueKind::Number},
    {"COBERTURA_INSTITUCION_REAFIANZADORA", ValueKind::Number},
    {"DEVOLUCION_INSTITUCION_REAFIANZADORA", ValueKind::Number},
    {"GASTOS_EFECTUADOS_PERIODO", ValueKind::Number},
    {"RECUPERO_GASTOS_PERIODO", ValueKind::Number},
    {"GASTOS_INCOBRABLES_PERIODO", ValueKind::Number},
    {"VARIACION_TC", ValueKind::Number},
};
const RowField kTWSAnexoH2LOTE[] = {
    {"CUIT_PARTICIPE", ValueKind::Number},
    {"CANT_GTIAS_VIGENTES", ValueKind::Number},
    {"HIPOTECARIAS", ValueKind::Number},
    {"PRENDARIAS", ValueKind::Number},
    {"FIANZA", ValueKind::Number},
    {"OTRAS", ValueKind::Number},
    {"REAFIANZA", ValueKind::Number},
    {"MORA_EN_DIAS", ValueKind::Number},
    {"CLASIFICACION_DEUDOR", ValueKind::Text},
};
// CUIT_EMISOR and CUIT_DEPOSITARIO are Text. They become left-aligned, unmasked text columns.
const RowField kTWSAnexoILOTE[] = {
    {"INCISO_ART_22", ValueKind::Text},
    {"DESCRIPCION", ValueKind::Text},
    {"IDENTIFICACION", ValueKind::Text},
    {"CALIFICACION", ValueKind::Text},
    {"CALIFICADORA", ValueKind::Text},
    {"EMISOR", ValueKind::Text},
    {"CUIT_EMISOR", ValueKind::Text},
    {"ENTIDAD_DESPOSITARIA", ValueKind::Text},
    {"CUIT_DEPOSITARIO", ValueKind::Text},
    {"MONEDA", ValueKind::Text},
    {"MONTO", ValueKind::Number},
    {"PRECIO", ValueKind::Number},
    {"CANTIDAD", ValueKind::Number},
};
const RowField kTWSAnexoIncisoFLOTE[] = {
    {"CUIT", ValueKind::Number},
    {"NRO_GTIA", ValueKind::Text},
    {"SDO_BRUTO_GTIA_VIGENTE_PESOS", ValueKind::Number},
    {"SDO_BRUTO_GTIA_VIGENTE_DOLAR", ValueKind::Number},
    {"SDO_NETO_GTIA_VIGENTE_PESOS", ValueKind::Number},
    {"SDO_NETO_GTIA_VIGENTE_DOLAR", ValueKind::Number},
    {"SDO_BRUTO_GTIA_VIGENTE_UVA", ValueKind::Number},
    {"SDO_NETO_GTIA_VIGENTE_UVA", ValueKind::Number},
};
// NRO_ACTA is Number without "CUIT" in its name, so its column is masked "#,0.00". CUIT_PROTECTOR
// gets no mask.
const RowField kTWSAnexoJ1LOTE[] = {
    {"NUMERO_DE_APORTE", ValueKind::Number},
    {"FECHA_MOVIMIENTO", ValueKind::Date},
    {"CUIT_PROTECTOR", ValueKind::Number},
    {"APORTE", ValueKind::Number},
    {"RETIRO", ValueKind::Number},
    {"RETENCION_POR_CONTINGENTE", ValueKind::Number},
    {"RETIRO_DE_RENDIMIENTOS", ValueKind::Number},
    {"REIMP_APORT_ORIGINAL", ValueKind::Text},
    {"FECHA_ACTA", ValueKind::Date},
    {"NRO_ACTA", ValueKind::Number},
    {"BENEFICIO", ValueKind::Number},
};
const RowField kTWSAnexoJ2LOTE[] = {
    {"NUMERO_DE_APORTE", ValueKind::Number},
    {"CONTINGENTE_PROPORCIONAL_ASIGNADO", ValueKind::Number},
    {"DEUDA_PROPORCIONAL_ASIGNADA", ValueKind::Number},
    {"RENDIMIENTO_ASIGNADO", ValueKind::Number},
};
// The four names starting with "_" lose that first character in their caption:
// "_80_HASTA_MAR_2018" shows as "80_HASTA_MAR_2018". The caption is also the key the message
// writes for the column.
const RowField kTWSAnexoKLOTE[] = {
    {"PROMEDIO_PONDERADO_GARANT_VIGENTES", ValueKind::Number},
    {"_80_HASTA_MAR_2018", ValueKind::Number},
    {"_120_HASTA_MAR_2018", ValueKind::Number},
    {"_80_DESDE_ABR_2018", ValueKind::Number},
    {"_120_DESDE_ABR_2018", ValueKind::Number},
    {"ANTERIORIDAD_A_LA_PRESENTE_MEDIDA", ValueKind::Number},
    {"EN_VIGENCIA_DE_LA_PRESENTE_MEDIDA", ValueKind::Number},
    {"FDR_TOTAL_COMPUTABLE", ValueKind::Number},
    {"FDR_CONTINGENTE", ValueKind::Number},
};
const RowField kTWSAnexoLLOTE[] = {
    {"FECHA_DEL_ACONTENCIMIENTO", ValueKind::Date},
    {"TIPO_DE_HECHO", ValueKind::Text},
    {"DESCRIPCION_DEL_HECHO", ValueKind::Text},
};
const RowField kTWSVinculacionYControlLOTE[] = {
    {"CUIT_SOCIO_PROTECTOR", ValueKind::Number},
    {"TIPO_RELACION_PROPIEDAD", ValueKind::Text},
    {"RAZON_SOCIAL", ValueKind::Text},
    {"CUIT_PERSONA_JURIDICA", ValueKind::Number},
    {"PORCENTAJE_VINCULACION", ValueKind::Number},
};

// Entries are in side-bar order. Every path starts with "/", which AnnexEntry::Name depends on
// because it drops the first character unconditionally. The seventeen paths are distinct, so a
// lookup by path finds at most one entry.
const AnnexEntry kCatalogue[] = {
    {"ebtnAnexo6", "Anexo 6", "/anexo_6", "TWSAnexo6LOTE", kTWSAnexo6LOTE},
    {"ebtnAnexoA", "Anexo A", "/anexo_a", "TWSAnexoALOTE", kTWSAnexoALOTE},
    {"ebtnAnexoB", "Anexo B", "/anexo_b", "TWSAnexoBLOTE", kTWSAnexoBLOTE},
    {"ebtnAnexoC", "Anexo C", "/anexo_c", "TWSAnexoCLOTE", kTWSAnexoCLOTE},
    {"ebtnAnexoD", "Anexo D", "/anexo_d", "TWSAnexoDLOTE", kTWSAnexoDLOTE},
    {"ebtnAnexoE", "Anexo E", "/anexo_e", "TWSAnexoELOTE", kTWSAnexoELOTE},
    {"ebtnAnexoF", "Anexo F", "/anexo_f", "TWSAnexoFLOTE", kTWSAnexoFLOTE},
    {"ebtnAnexoG", "Anexo G", "/anexo_g", "TWSAnexoGLOTE", kTWSAnexoGLOTE},
    {"ebtnAnexoH1", "Anexo H1", "/anexo_h1", "TWSAnexoH1LOTE", kTWSAnexoH1LOTE},
    {"ebtnAnexoH2", "Anexo H2", "/anexo_h2", "TWSAnexoH2LOTE", kTWSAnexoH2LOTE},
    {"ebtnAnexoI", "Anexo I", "/anexo_i", "TWSAnexoILOTE", kTWSAnexoILOTE},
    {"ebtnAnexoIncisoF", "Anexo Inciso F", "/anexo_inciso_f", "TWSAnexoIncisoFLOTE", kTWSAnexoIncisoFLOTE},
    {"ebtnAnexoJ1", "Anexo J1", "/anexo_j1", "TWSAnexoJ1LOTE", kTWSAnexoJ1LOTE},
    {"ebtnAnexoJ2", "Anexo J2", "/anexo_j2", "TWSAnexoJ2LOTE", kTWSAnexoJ2LOTE},
    {"ebtnAnexoK", "Anexo K", "/anexo_k", "TWSAnexoKLOTE", kTWSAnexoKLOTE},
    {"ebtnAnexoL1", "Anexo L", "/anexo_l", "TWSAnexoLLOTE", kTWSAnexoLLOTE},
    {"btnVinculacionYControl", "Vinculación y Control", "/anexo_vinculacion_y_control", "TWSVinculacionYControlLOTE", kTWSVinculacionYControlLOTE},
};
// clang-format on

}  // namespace

// The span covers the whole static array, seventeen entries, and needs no copying or locking to
// read.
std::span<const AnnexEntry> Catalogue() { return kCatalogue; }

const AnnexEntry* FindAnnexByPath(std::string_view path) {
  // Only one leading slash is removed. "//anexo_d" becomes "/anexo_d" and matches nothing, while
  // an empty path matches nothing because no entry has an empty name.
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  // The scan is linear and the comparison is exact and case-sensitive, so "ANEXO_D" is not found.
  for (const auto& e : kCatalogue)
    if (e.Name() == path) return &e;
  // The result is nullptr when nothing matches.
  return nullptr;
}

SheetColumn ColumnSpecFor(const RowField& field) {
  const std::string_view name(field.property);
  // The column starts as Text, empty mask, Left. The Date case relies on that empty mask.
  SheetColumn col;
  // Only a single leading "_" is dropped. A name made of "_" alone would give an empty caption.
  col.caption = std::string(!name.empty() && name.front() == '_' ? name.substr(1) : name);
  // The switch has no default, but every ValueKind enumerator has a case, so each field sets kind
  // and alignment.
  switch (field.kind) {
    case ValueKind::Number:
      col.kind = ColumnKind::Number;
      // The "CUIT" test is a case-sensitive substring search on the full property name.
      // "CUIT_PART" gets "", "SLDO_TEC" gets "#,0.00", and a lower-case "cuit" would still get
      // "#,0.00".
      col.mask = name.find("CUIT") == std::string_view::npos ? "#,0.00" : "";
      col.alignment = Alignment::Right;
      break;
    // Date columns keep the empty mask and are right-aligned like numbers.
    case ValueKind::Date:
      col.kind = ColumnKind::Date;
      col.alignment = Alignment::Right;
      break;
    case ValueKind::Text:
      col.kind = ColumnKind::Text;
      col.alignment = Alignment::Left;
      break;
  }
  return col;
}

std::vector<SheetColumn> ColumnSpecsFor(const AnnexEntry& annex) {
  // Column i of the result comes from field i, so grid order, and the key order of a message built
  // from that table, follow the field array.
  std::vector<SheetColumn> cols;
  // The size is known up front, so a single allocation covers all columns.
  cols.reserve(annex.fields.size());
  for (const auto& f : annex.fields) cols.push_back(ColumnSpecFor(f));
  return cols;
}

}  // namespace velmora::annex
