// The tables this program keeps beside the history's two ("APIEnvio", "APIEnvioArchivo").
//
// Those two tables, their columns, the generator and the packed row count stay exactly as they
// are: older copies of the program share the same file and must keep reading it. Whatever the
// history needs beyond them (the journal of sends in flight, the service's observations, ...)
// is a table of its own listed in TablasAdicionales. init-db creates them with the rest, and the
// first connection of a newer program to an older database adds the ones it lacks, so no
// database is ever changed by hand.
//
// Adding a table: append one TTablaAdicional to the list in uEsquemaAdicional.cpp (CREATE TABLE
// first, then its indexes). Never change or drop an entry once it has shipped: databases out
// there hold it as it was written.
#pragma once

#include <string>
#include <vector>

namespace velmora::orm {
class TFDConnection;
}

namespace velmora::history {

struct TTablaAdicional {
  std::string Nombre;            // as stored in RDB$RELATIONS, letter case kept ("APIEnvioEnCurso")
  std::vector<std::string> DDL;  // CREATE TABLE first, then its indexes
};

// Every added table, in the order they are created.
const std::vector<TTablaAdicional>& TablasAdicionales();

// Whether the database on `conexion` (open) holds a table of that name.
bool ExisteTabla(orm::TFDConnection& conexion, const std::string& nombre);

// The added tables the database on `conexion` (open) lacks, in the order they are created.
std::vector<std::string> TablasAdicionalesFaltantes(orm::TFDConnection& conexion);

// Creates on `conexion` (open, no transaction under way) each added table it lacks, each table
// with its indexes in one transaction, so a table is never left without them. Another process
// adding the same table at the same time is not an error. Raises the database's message when a
// table cannot be created.
void AsegurarTablasAdicionales(orm::TFDConnection& conexion);

}  // namespace velmora::history
