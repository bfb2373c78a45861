// A stand-in for the windows' message boxes and file dialogs: records what was shown and answers
// from a script, so the real windows can be driven without a person.
#pragma once

#include <QStringList>
#include <QWidget>
#include <deque>

#include "app/ui/uDialogos.h"

namespace velmora::app {

class TDialogosPrueba : public TDialogos {
 public:
  struct Mostrado {
    QString clase;  // "info", "error", "pregunta", "resumen", "abrir", "guardar", "url"
    QString titulo;
    QString texto;
  };
  QList<Mostrado> mostrados;
  std::deque<QString> archivos;  // answers of AbrirArchivo / GuardarArchivo ("" = cancel)
  std::deque<bool> respuestas;   // answers of Pregunta (default: No)
  // Answers of the summary before a send; when none is scripted, its default button answers, as
  // an Enter would: "Enviar" for a usual send, "Cancelar" for an unusual one.
  std::deque<bool> envios;
  QList<TResumenEnvio> resumenes;
  bool resumenReal = false;  // show the real summary box (still recorded)
  QString ultimoFiltro, ultimaExtension, ultimoPropuesto;
  // Show the real question box / open dialog (still recorded), for tests that drive them.
  bool preguntaReal = false;
  bool abrirReal = false;

  TDialogosPrueba() { InstalarDialogos(this); }
  ~TDialogosPrueba() override { InstalarDialogos(nullptr); }

  void Informacion(QWidget*, const QString& titulo, const QString& texto) override {
    mostrados.push_back({"info", titulo, texto});
  }
  void Error(QWidget*, const QString& texto) override { mostrados.push_back({"error", {}, texto}); }
  bool Pregunta(QWidget* padre, const QString& titulo, const QString& texto) override {
    mostrados.push_back({"pregunta", titulo, texto});
    if (preguntaReal) return TDialogos::Pregunta(padre, titulo, texto);
    if (respuestas.empty()) return false;
    const bool r = respuestas.front();
    respuestas.pop_front();
    return r;
  }
  bool ConfirmarEnvio(QWidget* padre, const TResumenEnvio& resumen) override {
    mostrados.push_back({"resumen", QStringLiteral("Enviar Anexo"), TextoResumenEnvio(resumen)});
    resumenes.push_back(resumen);
    if (resumenReal) return TDialogos::ConfirmarEnvio(padre, resumen);
    if (envios.empty()) return resumen.inusual.isEmpty();
    const bool r = envios.front();
    envios.pop_front();
    return r;
  }
  QString AbrirArchivo(QWidget* padre, const QString& inicial, const QString& filtro) override {
    mostrados.push_back({"abrir", inicial, filtro});
    ultimoFiltro = filtro;
    if (abrirReal) return TDialogos::AbrirArchivo(padre, inicial, filtro);
    return Siguiente();
  }
  QString GuardarArchivo(QWidget*, const QString& propuesto, const QString& filtro,
                         const QString& extension) override {
    mostrados.push_back({"guardar", propuesto, filtro});
    ultimoPropuesto = propuesto;
    ultimoFiltro = filtro;
    ultimaExtension = extension;
    return Siguiente();
  }
  bool AbrirDireccion(const QString& url) override {
    mostrados.push_back({"url", {}, url});
    return true;
  }

  QStringList Textos(const QString& clase) const {
    QStringList r;
    for (const auto& m : mostrados)
      if (m.clase == clase) r << m.texto;
    return r;
  }

 private:
  QString Siguiente() {
    if (archivos.empty()) return {};
    QString r = archivos.front();
    archivos.pop_front();
    return r;
  }
};

}  // namespace velmora::app
