/*
 * Backs up and restores the history database through the engine's backup service, and keeps the
 * weekly and the before-upgrade backups. A backup goes to a hidden temporary file beside its
 * destination. It is restored into a throwaway folder to prove both history tables are there and
 * readable, and only then renamed onto the destination. A restore also lands in a temporary file
 * and is checked; it replaces an existing database only after FBCerrarSiNadieLaUsa has accepted.
 * TSeguimientoCopia carries the progress lines and the cancel test. Notices of the automatic
 * backups are queued by Avisar and taken by TomarAvisosCopia.
 */
#include "history/uCopiaHistorial.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <regex>

#include "core/Platform.h"
#include "orm/fb/FBDatabase.h"
#include "orm/fb/FBServicio.h"

namespace velmora::history {

namespace fs = std::filesystem;

namespace {

// Notices of the automatic backups; every access goes through gAvisosMutex, and TomarAvisosCopia
// empties the list.
std::mutex gAvisosMutex;
std::vector<std::string> gAvisos;

void Avisar(std::string aviso) {
  std::lock_guard<std::mutex> lock(gAvisosMutex);
  gAvisos.push_back(std::move(aviso));
}

std::string FechaISO(TDateTime dia) {
  const DateParts d = DecodeDate(dia);
  char buf[16];
  // Zero-padded year-month-day: year 5, month 3, day 7 gives "0005-03-07". The 16 bytes hold the
  // ten characters and the terminator.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buf;
}

// The engine's text on one line, for messages that end in it.
std::string UnaLinea(std::string texto) {
  std::replace(texto.begin(), texto.end(), '\n', ' ');
  return texto;
}

void Progreso(const TSeguimientoCopia& s, const std::string& linea) {
  // A tracker without a Progreso callback gets no lines.
  if (s.Progreso) s.Progreso(linea);
}

// The engine's verbose lines are English and many; the user sees one line per table.
void TraducirLinea(const TSeguimientoCopia& s, const std::string& linea) {
  // Only two kinds of line pass. "writing data for table APIEnvio" becomes "Copiando la tabla
  // APIEnvio…", and "restoring" gives "Restaurando la tabla". "125 records written" becomes "  125
  // filas", indented under its table. Every other line is dropped.
  static const std::regex kTabla(R"((writing|restoring) data for table (\S+))");
  static const std::regex kFilas(R"((\d+) records (written|restored))");
  std::smatch m;
  if (std::regex_search(linea, m, kTabla))
    Progreso(
        s, (m[1] == "writing" ? "Copiando la tabla " : "Restaurando la tabla ") + m[2].str() + "…");
  else if (std::regex_search(linea, m, kFilas))
    Progreso(s, "  " + m[1].str() + " filas");
}

orm::fb::FBServicioParams ParamsServicio(const settings::TConfiguracionBD& c,
                                         const std::string& servidor) {
  // Local calls pass an empty server; the remote ones pass the host part split from the database
  // value.
  return {servidor, c.User_Name, c.Password};
}

orm::fb::FBConnectParams ParamsLocal(const settings::TConfiguracionBD& c,
                                     const std::string& archivo) {
  orm::fb::FBConnectParams p;
  p.database = archivo;
  p.user = c.User_Name;
  p.password = c.Password;
  return p;
}

// A temporary name in `destino`'s folder, hidden, unique to this process and moment.
fs::path Temporal(const fs::path& destino, const std::string& sufijo) {
  // The window's own backup and the weekly one may run at once.
  static std::atomic<int> contador{0};
  // Destination /d/h.fbk with suffix "copiando", process 4321 and the third call gives
  // /d/.h.fbk.copiando-4321-3. Staying in the destination's folder keeps the final rename within
  // one file system.
  return destino.parent_path() /
         ("." + destino.filename().string() + "." + sufijo + "-" +
          std::to_string(platform::ProcessId()) + "-" + std::to_string(++contador));
}

void Borrar(const fs::path& p) {
  std::error_code ec;
  // Errors are ignored: a temporary that was never created, or is already gone, is not a failure.
  fs::remove(p, ec);
}

// A private folder of its own for a throwaway database; removed with everything in it.
class CarpetaTemporal {
 public:
  CarpetaTemporal() {
    std::string plantilla = (fs::temp_directory_path() / "velmora-copia-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place and creates the folder with mode 0700.
    if (!mkdtemp(plantilla.data()))
      throw std::runtime_error("No se pudo crear una carpeta temporal: " +
                               std::string(std::strerror(errno)));
    carpeta_ = plantilla;
  }
  ~CarpetaTemporal() {
    std::error_code ec;
    // Removal errors are swallowed so the destructor never throws, also while unwinding from a
    // failed check.
    fs::remove_all(carpeta_, ec);
  }
  const fs::path& Ruta() const { return carpeta_; }

 private:
  fs::path carpeta_;
};

// Opens a restored history and lists its sends: both of the history's tables must be there and
// readable. Answers how many sends it holds.
int64_t ComprobarHistorial(const settings::TConfiguracionBD& c, const std::string& archivo) {
  orm::fb::FBDatabase db;
  db.Attach(ParamsLocal(c, archivo));
  const orm::fb::FBResult tablas = db.Run(
      "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME IN "
      "('APIEnvio', 'APIEnvioArchivo')",
      {});
  // Quoted names are stored with their letter case, so both names must match exactly; a count
  // other than 2 means what was restored is not a history.
  if (tablas.rows.empty() || tablas.rows[0][0].i != 2)
    throw std::runtime_error("no contiene las tablas del historial");
  // Only the row count is used. Reading each send together with its count in "APIEnvioArchivo"
  // makes the engine read both tables, so an unreadable one raises here.
  const orm::fb::FBResult envios = db.Run(
      "SELECT E.\"APIEnvioID\", E.\"Periodo\", E.\"AnexoEnviado\", "
      "(SELECT COUNT(*) FROM \"APIEnvioArchivo\" A WHERE A.\"ApiEnvioID\" = E.\"APIEnvioID\") "
      "FROM \"APIEnvio\" E ORDER BY E.\"APIEnvioID\"",
      {});
  db.Detach();
  return static_cast<int64_t>(envios.rows.size());
}

// Restores `copia` into a database of a throwaway folder and checks it; answers the sends.
int64_t VerificarCopia(const settings::TConfiguracionBD& c, const std::string& copia,
                       const TSeguimientoCopia& s) {
  CarpetaTemporal carpeta;
  const std::string prueba = (carpeta.Ruta() / "verificacion.fdb").string();
  // The folder and the restored database go when `carpeta` leaves scope, whether the check passes
  // or raises.
  orm::fb::FBRestaurarArchivo(ParamsServicio(c, ""), copia, prueba, {}, s.Cancelado);
  return ComprobarHistorial(c, prueba);
}

// The missing folders of `carpeta`, each made for this account alone (0700); those that exist are
// left as they are.
void CrearCarpetasPrivadas(const fs::path& carpeta) {
  std::error_code ec;
  // The recursion climbs to the first folder that exists, then creates the missing ones from the
  // top down. With /a present, /a/b/c makes /a/b and then /a/b/c.
  if (carpeta.empty() || fs::exists(carpeta, ec)) return;
  CrearCarpetasPrivadas(carpeta.parent_path());
  // EEXIST is accepted for a folder that appeared between the check and mkdir.
  if (::mkdir(carpeta.c_str(), 0700) != 0 && errno != EEXIST)
    throw std::runtime_error("No se pudo crear la carpeta " + carpeta.string() + ": " +
                             std::strerror(errno));
}

// Creates `ruta` for this account alone; it must not exist.
void CrearPrivado(const fs::path& ruta) {
  // O_EXCL makes the call fail on a name that already exists, so an earlier file of that name is
  // never reused. The umask can narrow 0600 but never widen it.
  const int fd = ::open(ruta.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0)
    throw std::runtime_error("No se pudo crear el archivo " + ruta.string() + ": " +
                             std::strerror(errno));
  ::close(fd);
}

void Sincronizar(const fs::path& ruta) {
  const int fd = ::open(ruta.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

void Renombrar(const fs::path& desde, const fs::path& hacia) {
  std::error_code ec;
  fs::rename(desde, hacia, ec);
  if (ec) throw std::runtime_error("No se pudo escribir " + hacia.string() + ": " + ec.message());
  // Syncing the folder makes the renamed entry durable, not only the file's data.
  Sincronizar(hacia.parent_path());
}

// The server's stream into a file of this machine.
void BackupDelServidor(const settings::TConfiguracionBD& c, const std::string& servidor,
                       const std::string& ruta, const fs::path& temporal,
                       const TSeguimientoCopia& s) {
  // "wb" truncates the file that CrearPrivado made; it keeps the mode it was created with.
  std::FILE* f = std::fopen(temporal.c_str(), "wb");
  if (!f)
    throw std::runtime_error("No se pudo escribir " + temporal.string() + ": " +
                             std::strerror(errno));
  uint64_t total = 0, avisado = 0;
  try {
    orm::fb::FBBackupFlujo(
        ParamsServicio(c, servidor), ruta,
        [&](const char* datos, size_t n) {
          if (std::fwrite(datos, 1, n, f) != n)
            throw std::runtime_error("No se pudo escribir " + temporal.string() + ": " +
                                     std::strerror(errno));
          total += n;
          // One progress line per mebibyte received: a 3.5 MiB stream in small chunks reports 1, 2
          // and 3 MB.
          if (total - avisado >= (1u << 20)) {
            avisado = total;
            Progreso(s, "Recibidos " + std::to_string(total >> 20) + " MB…");
          }
        },
        s.Cancelado);
  } catch (...) {
    // Write errors raised in the callback and the engine's own errors both close the file before
    // propagating; the caller removes the temporary.
    std::fclose(f);
    throw;
  }
  // A failed flush, fsync or close is a failed backup, so the data are on disk before the file is
  // published.
  const bool bien = std::fflush(f) == 0 && ::fsync(fileno(f)) == 0;
  if (std::fclose(f) != 0 || !bien)
    throw std::runtime_error("No se pudo escribir " + temporal.string() + ": " +
                             std::strerror(errno));
}

// The engine refused `copia` (`cortada`) or what it restored is not a history: nothing was
// restored.
std::runtime_error NoEsCopia(const std::string& copia, const std::exception& e, bool cortada) {
  // `cortada` marks the engine's refusal, which a truncated file also causes, hence the added
  // words.
  return std::runtime_error("El archivo " + copia + " no es una copia de seguridad del historial" +
                            (cortada ? " o está cortado" : "") + "; no se restauró nada (" +
                            UnaLinea(e.what()) + ")");
}

// A restore into a new database of a server, the backup streamed from this machine. The server's
// files cannot be renamed from here, so an existing database is never replaced there.
TResultadoCopia RestaurarEnServidor(const settings::TConfiguracionBD& c, const std::string& copia,
                                    const std::string& destino, bool reemplazar,
                                    const TSeguimientoCopia& s) {
  const auto [servidor, ruta] = orm::fb::SepararServidor(destino);
  // Refused before anything touches the server.
  if (reemplazar)
    throw std::runtime_error(
        "En un servidor no se reemplaza un historial: restaure en una base "
        "nueva y cambie DataBase en la configuración (" +
        destino + ")");
  {
    orm::fb::FBDatabase prueba;
    bool existe = false;
    // Only a successful attach counts as existing; an attach error is taken as absence.
    try {
      prueba.Attach(ParamsLocal(c, destino));
      existe = true;
    } catch (const orm::fb::EFBError&) {
    }
    if (existe) throw std::runtime_error("Ya existe " + destino + "; restaure en una base nueva.");
  }
  // What a failed restore left of the new database goes; it did not exist before.
  const auto Descartar = [&] {
    // Only the database this restore created can be dropped, since an existing one was refused
    // above. Errors are swallowed so the original error is the one raised.
    try {
      orm::fb::FBDatabase parcial;
      parcial.Attach(ParamsLocal(c, destino));
      parcial.Drop();
    } catch (...) {
    }
  };
  TResultadoCopia r;
  r.Archivo = destino;
  Progreso(s, "Restaurando " + copia + " en el servidor " + servidor + "…");
  try {
    orm::fb::FBRestaurarArchivo(
        ParamsServicio(c, servidor), copia, ruta,
        [&](const std::string& l) { TraducirLinea(s, l); }, s.Cancelado);
  } catch (const orm::fb::EFBCancelado&) {
    // Cancellation and the engine's refusal both discard the partial database before raising.
    Descartar();
    throw ECopiaCancelada();
  } catch (const orm::fb::EFBError& e) {
    Descartar();
    throw NoEsCopia(copia, e, true);
  }
  try {
    // A restored database that lacks or cannot read the history's tables is discarded too.
    r.Envios = ComprobarHistorial(c, destino);
  } catch (const std::exception& e) {
    Descartar();
    throw NoEsCopia(copia, e, false);
  }
  Progreso(s, "Historial restaurado: " + std::to_string(r.Envios) + " envíos.");
  return r;
}

}  // namespace

std::string NombreCopiaPropuesto(TDateTime dia) { return "historial-" + FechaISO(dia) + ".fbk"; }

TResultadoCopia CopiarHistorial(const settings::TConfiguracionBD& c, const std::string& destino,
                                const TSeguimientoCopia& s) {
  if (destino.empty()) throw std::runtime_error("No se indicó el archivo de la copia.");
  // Made absolute so the checks and the rename below name one path, whatever the current folder.
  const fs::path final = fs::absolute(destino);
  std::error_code ec;
  if (fs::is_directory(final, ec))
    throw std::runtime_error("El destino de la copia es una carpeta: " + final.string());
  // A local history has an empty server, and only then is the destination compared with the
  // database file.
  const auto [servidor, ruta] = orm::fb::SepararServidor(c.DataBase);
  // A mistyped --output naming the history itself would replace the history with its backup.
  if (servidor.empty() && fs::equivalent(final, ruta, ec))
    throw std::runtime_error("El destino de la copia es la base de datos del historial misma: " +
                             final.string());
  const fs::path temporal = Temporal(final, "copiando");
  TResultadoCopia r;
  r.Archivo = final.string();
  try {
    // The temporary is created exclusive and 0600 before any data go into it.
    CrearPrivado(temporal);
    Progreso(s, "Copiando el historial " + c.DataBase + "…");
    try {
      if (servidor.empty()) {
        const std::string origen = fs::absolute(ruta).string();
        if (!fs::exists(origen, ec))
          throw std::runtime_error("No existe la base de datos del historial " + origen);
        orm::fb::FBBackupArchivo(
            ParamsServicio(c, ""), origen, temporal.string(),
            [&](const std::string& l) { TraducirLinea(s, l); }, s.Cancelado);
      } else {
        // A server's history comes as a stream from the service and is written into the local
        // temporary.
        BackupDelServidor(c, servidor, ruta, temporal, s);
      }
    } catch (const orm::fb::EFBCancelado&) {
      throw ECopiaCancelada();
    } catch (const orm::fb::EFBError& e) {
      throw std::runtime_error("No se pudo copiar el historial " + c.DataBase + ": " +
                               UnaLinea(e.what()));
    }
    Progreso(s, "Verificando la copia…");
    try {
      // The backup is restored and read before the destination is touched, so a backup that cannot
      // be restored never replaces an earlier one.
      r.Envios = VerificarCopia(c, temporal.string(), s);
    } catch (const orm::fb::EFBCancelado&) {
      throw ECopiaCancelada();
    } catch (const std::exception& e) {
      throw std::runtime_error("La copia no se pudo verificar (" + UnaLinea(e.what()) +
                               "); no se escribió " + final.string());
    }
    // The mode is narrowed and the data synced before the rename gives the file its name.
    platform::RestrictToOwner(temporal.string());
    Sincronizar(temporal);
    // The last moment a cancel is honoured: after the rename the backup is the user's.
    if (s.Cancelado && s.Cancelado()) throw ECopiaCancelada();
    Renombrar(temporal, final);
  } catch (...) {
    // Any failure, cancellation included, removes the temporary; the destination is never left
    // half written.
    Borrar(temporal);
    throw;
  }
  Progreso(s, "Copia verificada: " + std::to_string(r.Envios) + " envíos.");
  return r;
}

TResultadoCopia RestaurarHistorial(const settings::TConfiguracionBD& c, const std::string& copia,
                                   const std::string& destino, bool reemplazar,
                                   const TSeguimientoCopia& s) {
  std::error_code ec;
  // Checked first so a missing backup gets its own message rather than an engine error.
  if (!fs::is_regular_file(copia, ec))
    throw std::runtime_error("No existe el archivo de copia " + copia);
  if (!orm::fb::SepararServidor(destino).first.empty())
    return RestaurarEnServidor(c, copia, destino, reemplazar, s);
  const fs::path final = fs::absolute(destino);
  // symlink_status counts a link itself as existing. A link whose target is not a regular file
  // then fails the check below.
  const bool existe = fs::exists(fs::symlink_status(final, ec));
  if (existe && !reemplazar)
    throw std::runtime_error("Ya existe " + final.string() +
                             "; para reemplazarlo indique --replace.");
  if (existe && !fs::is_regular_file(final, ec))
    throw std::runtime_error("No se reemplaza " + final.string() + ": no es un archivo.");
  // Missing folders of a new location are made 0700.
  CrearCarpetasPrivadas(final.parent_path());
  const fs::path temporal = Temporal(final, "restaurando");
  TResultadoCopia r;
  r.Archivo = final.string();
  try {
    Progreso(s, "Restaurando " + copia + "…");
    try {
      orm::fb::FBRestaurarArchivo(
          ParamsServicio(c, ""), fs::absolute(copia).string(), temporal.string(),
          [&](const std::string& l) { TraducirLinea(s, l); }, s.Cancelado);
    } catch (const orm::fb::EFBCancelado&) {
      throw ECopiaCancelada();
    } catch (const orm::fb::EFBError& e) {
      throw NoEsCopia(copia, e, true);
    }
    // Cancellation is checked after the restore and again after syncing; the second check is the
    // last one before the existing history is touched.
    if (s.Cancelado && s.Cancelado()) throw ECopiaCancelada();
    try {
      r.Envios = ComprobarHistorial(c, temporal.string());
    } catch (const std::exception& e) {
      throw NoEsCopia(copia, e, false);
    }
    platform::RestrictToOwner(temporal.string());
    Sincronizar(temporal);
    if (s.Cancelado && s.Cancelado()) throw ECopiaCancelada();
    if (existe) {
      const orm::fb::FBServicioParams local = ParamsServicio(c, "");
      try {
        // FBCerrarSiNadieLaUsa is called on the existing database before the rename. Any error
        // stops the replace, and one whose text contains "shutdown" is reported as another process
        // using the file.
        orm::fb::FBCerrarSiNadieLaUsa(local, final.string());
      } catch (const orm::fb::EFBError& e) {
        const std::string texto = e.what();
        if (texto.find("shutdown") != std::string::npos)
          throw std::runtime_error("No se reemplazó " + final.string() +
                                   ": otro proceso lo está usando (cierre la ventana del programa "
                                   "u otros comandos que lo usen y vuelva a intentarlo).");
        throw std::runtime_error("No se reemplazó " + final.string() + ": " + UnaLinea(texto));
      }
      try {
        Renombrar(temporal, final);
      } catch (...) {
        try {
          // The failed rename left the old file in place. FBReabrir is called on it with its own
          // errors dropped, so the rename's error is the one raised.
          orm::fb::FBReabrir(local, final.string());
        } catch (...) {
        }
        throw;
      }
    } else {
      Renombrar(temporal, final);
    }
  } catch (...) {
    Borrar(temporal);
    throw;
  }
  Progreso(s, "Historial restaurado: " + std::to_string(r.Envios) + " envíos.");
  return r;
}

// Never raises: a remote history, a saved backup and a failed one each become a notice, so the
// caller goes on to add the tables in every case.
void CopiaAntesDeAmpliar(const settings::TConfiguracionBD& c, TDateTime ahora) {
  const auto [servidor, ruta] = orm::fb::SepararServidor(c.DataBase);
  if (!servidor.empty()) {
    Avisar("El historial está en el servidor " + servidor +
           ": antes de agregarle tablas nuevas no se guardó una copia junto a él (hágala en el "
           "servidor o con \"velmora-anexos backup\").");
    return;
  }
  const TimeParts t = DecodeTime(ahora);
  char hora[16];
  std::snprintf(hora, sizeof hora, "-%02d%02d%02d", t.hour, t.minute, t.second);
  // A database /d/h.fdb at 09:05:03 gives /d/h.fdb.antes-de-ampliar-<YYYY-MM-DD>-090503.fbk beside
  // it.
  const std::string destino = ruta + ".antes-de-ampliar-" + FechaISO(ahora) + hora + ".fbk";
  try {
    CopiarHistorial(c, destino);
    Avisar("Antes de agregar tablas nuevas al historial se guardó una copia de seguridad en " +
           destino);
  } catch (const std::exception& e) {
    Avisar(
        "Antes de agregar tablas nuevas al historial no se pudo guardar una copia de "
        "seguridad en " +
        destino + ": " + UnaLinea(e.what()));
  }
}

bool CopiaSemanalSiCorresponde(const settings::TConfiguracionBD& c,
                               const settings::TCopiasAutomaticas& a, TDateTime ahora) {
  // An empty folder setting turns the weekly backup off.
  if (a.Carpeta.empty()) return false;
  static const std::regex kNombre(R"(historial-(\d{4})-(\d{2})-(\d{2})\.fbk)");
  // Monday of this week: DayOfWeek counts 1 = Sunday.
  const int64_t hoy = DateSerial(ahora);
  // Monday (2) goes back (2+5)%7 = 0 days. Sunday (1) goes back (1+5)%7 = 6 days, to the Monday
  // before.
  const int64_t lunes = hoy - (DayOfWeek(ahora) + 5) % 7;
  std::vector<std::pair<int64_t, fs::path>> copias;
  std::error_code ec;
  for (fs::directory_iterator it(a.Carpeta, ec), fin; !ec && it != fin; it.increment(ec)) {
    const std::string nombre = it->path().filename().string();
    std::smatch m;
    // Only names of the form this code gives its backups count; other files in the folder are
    // neither looked at nor deleted.
    if (!std::regex_match(nombre, m, kNombre)) continue;
    TDateTime dia = 0;
    // Digits that make no real date, such as month 13, are skipped.
    if (!TryEncodeDate(std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), dia)) continue;
    copias.emplace_back(DateSerial(dia), it->path());
  }
  // A backup dated from this Monday to today means this week is done; one dated after today does
  // not count.
  for (const auto& [dia, ruta] : copias)
    if (dia >= lunes && dia <= hoy) return false;
  try {
    platform::MakePrivateFolder(a.Carpeta);
    const std::string destino = (fs::path(a.Carpeta) / NombreCopiaPropuesto(ahora)).string();
    CopiarHistorial(c, destino);
    Avisar("Se guardó la copia de seguridad semanal del historial en " + destino);
    // The new backup joins the list so the pruning below counts it.
    copias.emplace_back(hoy, destino);
  } catch (const std::exception& e) {
    Avisar("No se pudo guardar la copia de seguridad semanal del historial en " + a.Carpeta + ": " +
           UnaLinea(e.what()));
    // A failed backup deletes nothing.
    return false;
  }
  // Pairs sort by day, oldest first.
  std::sort(copias.begin(), copias.end());
  const size_t conservar = static_cast<size_t>(std::max(1, a.Conservar));
  // Keeps the newest `conservar`, at least one. With 5 backups and Conservar 3, entries 0 and 1
  // are deleted.
  for (size_t i = 0; i + conservar < copias.size(); ++i) Borrar(copias[i].second);
  return true;
}

std::vector<std::string> TomarAvisosCopia() {
  std::lock_guard<std::mutex> lock(gAvisosMutex);
  // exchange hands over the notices and leaves the list empty, so each notice is taken once.
  return std::exchange(gAvisos, {});
}

}  // namespace velmora::history
