# The windows' tests. QtTest targets link Qt6::Widgets (QTEST_MAIN then makes a QApplication)
# and run on the offscreen platform; the wildcard rules are plain GoogleTest.
velmora_gtest(ui_mascara_tests
  SOURCES ui_MascaraComodinTest.cpp ui_NombreArchivoEnviadoTest.cpp
  LIBS velmora_ui)

velmora_gtest(ui_armado_envio_tests
  SOURCES ui_ArmadoEnvioTest.cpp
  LIBS velmora_ui)

# The start-up sign-in against the local HTTPS test server.
velmora_gtest(ui_sesion_guardada_tests
  SOURCES ui_SesionGuardadaTest.cpp
  LIBS velmora_ui)

# velmora_qtest(<name> SOURCES ... LIBS ...): one QtTest executable registered in CTest.
function(velmora_qtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_link_libraries(${name} PRIVATE ${T_LIBS} velmora_test_support Qt6::Widgets Qt6::Test)
  target_compile_definitions(${name} PRIVATE
    VELMORA_FIXTURES="${VELMORA_FIXTURES}"
    VELMORA_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "${VELMORA_TEST_ENVIRONMENT}"
    TIMEOUT 300)
endfunction()

velmora_qtest(ui_grilla_tests
  SOURCES ui_GrillaTest.cpp
  LIBS velmora_ui)

velmora_qtest(ui_navegacion_barra_tests
  SOURCES ui_NavegacionBarraTest.cpp
  LIBS velmora_ui)

# Against the local HTTPS test server (support/TestHttpsServer.h, certificate made by openssl).
velmora_qtest(ui_dialogos_tests
  SOURCES ui_DialogosTest.cpp
  LIBS velmora_ui)
target_compile_definitions(ui_dialogos_tests PRIVATE VELMORA_VERSION="${PROJECT_VERSION}")

velmora_qtest(ui_main_tests
  SOURCES ui_MainTest.cpp
  LIBS velmora_ui velmora_cli)

# The review of the imported rows: grid marks, findings list, the question before a send.
velmora_qtest(ui_revision_tests
  SOURCES ui_RevisionTest.cpp
  LIBS velmora_ui)

# The screenshot program that scripts/screenshots.sh runs under Xvfb, against the demonstration
# server of tools/demo-server.
add_executable(ui_capturas ui_Capturas.cpp)
target_link_libraries(ui_capturas PRIVATE velmora_ui velmora_demo_server Qt6::Widgets Qt6::Test)
target_compile_definitions(ui_capturas PRIVATE VELMORA_FIXTURES="${VELMORA_FIXTURES}")
target_include_directories(ui_capturas PRIVATE ${PROJECT_SOURCE_DIR}/tests)

# The history view and the log window's writes on a real embedded Firebird database.
velmora_qtest(ui_historial_tests
  SOURCES ui_HistorialTest.cpp
  LIBS velmora_ui)

# The list of unconfirmed sends and the questions before a send, on a real embedded database.
velmora_qtest(ui_envios_sin_confirmar_tests
  SOURCES ui_EnviosSinConfirmarTest.cpp
  LIBS velmora_ui)

# "Actualizar pendientes" and its stop, on a real embedded database and a local HTTPS server.
velmora_qtest(ui_pendientes_tests
  SOURCES ui_PendientesTest.cpp
  LIBS velmora_ui)

# "Copia de seguridad…" and "Restaurar…" of the history view, on a real embedded database.
velmora_qtest(ui_copia_tests
  SOURCES ui_CopiaTest.cpp
  LIBS velmora_ui)

velmora_qtest(ui_quit_on_signal_tests
  SOURCES ui_QuitOnSignalTest.cpp ${PROJECT_SOURCE_DIR}/src/app/QuitOnSignal.cpp
  LIBS velmora_ui)

# The executable itself: Qt-free, with the window loaded from its module when no command is given.
add_test(NAME app_window_module_test
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/window_module_test.sh $<TARGET_FILE:velmora-anexos>)
set_tests_properties(app_window_module_test PROPERTIES TIMEOUT 180)

# The program installed into a temporary prefix runs from there (headless command and window).
add_test(NAME app_install_test
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/install_test.sh ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR})
set_tests_properties(app_install_test PROPERTIES TIMEOUT 300)

# An ordinary account (not root) with /tmp/firebird owned by another one: init-db, send, history
# and the window's start, from an installed prefix. Runs when the suite runs as root.
add_test(NAME app_ordinary_account_test
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/ordinary_account_test.sh ${PROJECT_BINARY_DIR}
          ${PROJECT_SOURCE_DIR} $<TARGET_FILE:velmora-demo-server>
          ${VELMORA_FIXTURES}/xls/anexo_6-libreoffice.xls)
set_tests_properties(app_ordinary_account_test PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)

add_test(NAME app_demo_server_usage_test
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/demo_server_usage_test.sh $<TARGET_FILE:velmora-demo-server>)

# "Plantilla…" and "Exportar…" on a real embedded database.
velmora_qtest(ui_libros_para_personas_tests
  SOURCES ui_LibrosParaPersonasTest.cpp
  LIBS velmora_ui velmora_workbook)

# The send as a person makes it: the summary, the risky questions' defaults, the event loop during
# a big send, the window's sizes and the keyboard; on a real embedded database and a local server.
velmora_qtest(ui_envio_tests
  SOURCES ui_EnvioTest.cpp
  LIBS velmora_ui)

# The window's remembered account in a real Secret Service, started for the run by
# support/con_llavero.sh (never the user's keyring).
add_executable(ui_llavero_tests ui_LlaveroTest.cpp)
set_target_properties(ui_llavero_tests PROPERTIES AUTOMOC ON)
target_link_libraries(ui_llavero_tests PRIVATE velmora_ui velmora_test_support Qt6::Widgets Qt6::Test)
target_compile_definitions(ui_llavero_tests PRIVATE VELMORA_FIXTURES="${VELMORA_FIXTURES}")
add_test(NAME ui_llavero_tests
  COMMAND sh ${PROJECT_SOURCE_DIR}/tests/support/con_llavero.sh $<TARGET_FILE:ui_llavero_tests>)
set_tests_properties(ui_llavero_tests PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8" TIMEOUT 300)
