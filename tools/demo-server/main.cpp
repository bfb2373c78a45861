// velmora-demo-server FOLDER [PORT]: a stand-in annex API on 127.0.0.1 for trying the program
// without the real service. Writes FOLDER/velmora-anexos.ini pointing at it (its certificate, a
// history database in FOLDER) and serves until interrupted.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "settings/TIniFile.h"
#include "ServidorDemo.h"

namespace {

void Uso(std::FILE* salida, const char* programa) {
  std::fprintf(salida,
               "uso: %s CARPETA [PUERTO]\n"
               "Sirve una API de anexos de prueba en 127.0.0.1 (PUERTO, o uno libre) y escribe en\n"
               "CARPETA su certificado y un velmora-anexos.ini que apunta a ella.\n",
               programa);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string primero = argc > 1 ? argv[1] : "";
  if (primero == "--help" || primero == "-h") {
    Uso(stdout, argv[0]);
    return 0;
  }
  // An option is never a folder: "--help" once made a folder of that name.
  if (argc < 2 || argc > 3 || primero.empty() || primero[0] == '-') {
    Uso(stderr, argv[0]);
    return 2;
  }
  try {
    const std::filesystem::path carpeta = std::filesystem::absolute(argv[1]);
    sigset_t senales;
    sigemptyset(&senales);
    sigaddset(&senales, SIGINT);
    sigaddset(&senales, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &senales, nullptr);  // the server's threads inherit the mask

    velmora::testing::TServidorDemo servidor(carpeta, argc > 2 ? std::atoi(argv[2]) : 0);
    const std::string ini = (carpeta / "velmora-anexos.ini").string();
    velmora::settings::TIniFile settings(ini);
    settings.WriteString("APIAnexos", "URL", servidor.Url());
    settings.WriteString("APIAnexos", "CAFile", servidor.CAFile());
    // No DataBase of its own: the window's first start makes the history in carpeta/Data.
    settings.UpdateFile();

    std::printf("Servidor de demostración en %s\n", servidor.Url().c_str());
    std::printf("Abra el programa con:\n  velmora-anexos --settings %s\n", ini.c_str());
    std::printf("Usuario: cualquier e-mail; clave: %s\n", velmora::testing::TServidorDemo::kClave);
    std::printf("Ctrl+C para terminar.\n");
    std::fflush(stdout);
    int senal = 0;
    sigwait(&senales, &senal);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
  return 0;
}
