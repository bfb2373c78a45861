// The window's remembered account in a real Secret Service: this program runs under
// tests/support/con_llavero.sh, inside a session bus of its own with GNOME Keyring unlocked.
#include <QLineEdit>
#include <sys/stat.h>
#include <QtTest>

#include "app/EndpointAPI.h"
#include "app/ui/uFrmLogin.h"
#include "settings/uCredencialesGuardadas.h"
#include "settings/uLlavero.h"
#include "ui_VentanaPrueba.h"

namespace velmora::app {

namespace {
constexpr auto kSinPreguntar = settings::TModoLlavero::SinPreguntar;

std::string UrlDe(const TVentanaPrueba& e) {
  return URLDelLlavero(settings::TIniFile(e.conf.ruta));
}

std::unique_ptr<TFrmAPIAnexosMain> OtroInicio(const TVentanaPrueba& e) {
  TFrmAPIAnexosMain::TArranque a;
  a.hoy = QDate(2025, 1, 10);
  a.nombreEjecutable = kEjecutablePrueba;
  auto w = std::make_unique<TFrmAPIAnexosMain>(e.conf.ruta, a);
  if (!QTest::qWaitFor([&w] { return !w->LoginAutomaticoEnCurso() && !w->PreparandoBaseDeDatos(); },
                       30000))
    qFatal("start-up did not end");
  return w;
}
}  // namespace

class LlaveroTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { QVERIFY(settings::LlaveroDisponible(kSinPreguntar)); }
  void rememberingKeepsThePasswordInTheKeyringAndStartUpReadsItThere();
  void anOldBlobIsOfferedOnceToTheKeyring();
  void startUpWarnsWhenOthersMayReadTheSecretInTheSettings();
};

void LlaveroTest::rememberingKeepsThePasswordInTheKeyringAndStartUpReadsItThere() {
  TVentanaPrueba e;
  QTRY_VERIFY(!e.w->LoginAutomaticoEnCurso());
  e.dialogos.respuestas = {true};  // remember the account
  AlAbrirseModal<TFrmLogin>([](TFrmLogin* d) {
    d->findChild<QLineEdit*>("edtUsuario")->setText("bea@x.com");
    d->findChild<QLineEdit*>("edtClave")->setText(QString::fromUtf8("contraseña=1"));
    QTest::mouseClick(d->findChild<QPushButton*>("btnAceptar"), Qt::LeftButton);
  });
  QTest::mouseClick(e.Boton("ebtnLogin"), Qt::LeftButton);
  QCOMPARE(e.w->Token(), std::string("tok-1"));
  QCOMPARE(e.dialogos.Textos("pregunta").size(), 1);  // nothing said about the file
  const settings::TIniFile ini(e.conf.ruta);
  QVERIFY(!ini.ValueExists("APIAnexos", "StringConexion"));
  QCOMPARE(ini.ReadString("APIAnexos", "Usuario"), std::string("bea@x.com"));
  QCOMPARE(settings::LeerClaveDelLlavero(UrlDe(e), "bea@x.com", kSinPreguntar),
           std::optional<std::string>("contraseña=1"));

  // The next start signs in with the keyring's password.
  const auto w = OtroInicio(e);
  QCOMPARE(w->Token(), std::string("tok-1"));
  QCOMPARE(e.server.Requests().back().target,
           std::string("/api/v1.1/login?email=bea%40x.com&password=contrase%F1a%3D1"));

  // Forgetting it from the Login button's menu deletes the item; the session stays.
  e.dialogos.respuestas = {true};
  Hijo<QAction>(e.Boton("ebtnLogin"), "actOlvidarCuenta")->trigger();
  QCOMPARE(settings::LeerClaveDelLlavero(UrlDe(e), "bea@x.com", kSinPreguntar), std::nullopt);
  QVERIFY(!settings::HayCredencialesGuardadas(settings::TIniFile(e.conf.ruta)));
  QCOMPARE(e.w->Token(), std::string("tok-1"));
  Hijo<QAction>(e.Boton("ebtnLogin"), "actOlvidarCuenta")->trigger();
  QCOMPARE(e.dialogos.Textos("info"),
           QStringList{QString::fromUtf8("No hay una cuenta guardada.")});
}

void LlaveroTest::anOldBlobIsOfferedOnceToTheKeyring() {
  // The start-up signs in with the blob and asks; the scripted boxes answer No.
  TVentanaPrueba::TOpciones o;
  o.credenciales = true;
  TVentanaPrueba e(o);
  QTRY_VERIFY(!e.w->LoginAutomaticoEnCurso());
  QCOMPARE(e.w->Token(), std::string("tok-1"));
  QCOMPARE(e.dialogos.Textos("pregunta").size(), 1);
  QVERIFY(e.dialogos.Textos("pregunta")[0].contains(QString::fromUtf8("llavero del escritorio")));
  QVERIFY(settings::LeerCredenciales(settings::TIniFile(e.conf.ruta), kEjecutablePrueba));

  // Asked once: the next start says nothing.
  OtroInicio(e);
  QCOMPARE(e.dialogos.Textos("pregunta").size(), 1);

  // Yes (on a file where it was not asked yet): the blob goes, the keyring has the password.
  settings::TIniFile ini(e.conf.ruta);
  ini.DeleteKey("APIAnexos", settings::kClaveOfertaLlavero);
  ini.UpdateFile();
  e.dialogos.respuestas = {true};
  const auto w = OtroInicio(e);
  QCOMPARE(e.dialogos.Textos("pregunta").size(), 2);
  const settings::TIniFile despues(e.conf.ruta);
  QVERIFY(!despues.ValueExists("APIAnexos", "StringConexion"));
  QCOMPARE(despues.ReadString("APIAnexos", "ClaveGuardadaEn"), std::string("llavero"));
  QCOMPARE(settings::LeerClaveDelLlavero(UrlDe(e), "ana@x.com", kSinPreguntar),
           std::optional<std::string>("clave"));
  settings::OlvidarCredenciales(e.conf.ruta, UrlDe(e), kSinPreguntar);
}

void LlaveroTest::startUpWarnsWhenOthersMayReadTheSecretInTheSettings() {
  TVentanaPrueba::TOpciones o;
  o.credenciales = true;
  TVentanaPrueba e(o);
  QTRY_VERIFY(!e.w->LoginAutomaticoEnCurso());
  QCOMPARE(e.dialogos.Textos("info").size(), 0);  // written 0600 by the program
  ::chmod(e.conf.ruta.c_str(), 0644);
  OtroInicio(e);
  const QStringList avisos = e.dialogos.Textos("info");
  QCOMPARE(avisos.size(), 1);
  QVERIFY(
      avisos[0].startsWith(QString::fromUtf8("Aviso: otras cuentas de este equipo pueden leer")));
  QVERIFY(avisos[0].contains(QString::fromStdString("chmod 600 " + e.conf.ruta)));
}

}  // namespace velmora::app

QTEST_MAIN(velmora::app::LlaveroTest)
#include "ui_LlaveroTest.moc"
