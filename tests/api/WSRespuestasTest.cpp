/*
 * Tests the readers that turn the service's JSON answers into the sign-in, annex and status
 * structures, and the splitter for their error text. Each reader fills the keys it knows and
 * ignores unknown ones. Keys that are absent, null or spelled in another case stay at their
 * initial values. A body that is not a JSON object, or a value of the wrong type or out of the
 * 32-bit range, makes the reader throw EWSRespuestaInvalida with a message naming what is wrong.
 * ListaErrores turns a status answer's error text into lines.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/uWSRespuestas.h"

namespace velmora::api {
namespace {

// The unknown top-level key "extra" holds an array and is skipped, while every known field at
// every depth is filled.
TEST(WSRespuestas, SignInAnswerFillsTheWholeTree) {
  const auto r = LeerTWSResponse(R"({"success":{"token":"abc.def","user":{"name":"Ana",
      "email":"ana@x.com"}},"data":{"error":{"message":"m","code":7,
      "required_fields_errors":{"row":3,"field":"CUIT"},"type_fields_errors":{"row":4,
      "field":"MONTO"}},"operation_id":"op-1","rows":12},"extra":[1,2]})");
  EXPECT_EQ(r.success.token, "abc.def");
  EXPECT_EQ(r.success.user.name, "Ana");
  EXPECT_EQ(r.success.user.email, "ana@x.com");
  EXPECT_EQ(r.data.error.message, "m");
  EXPECT_EQ(r.data.error.code, 7);
  EXPECT_EQ(r.data.error.required_fields_errors.row, 3);
  EXPECT_EQ(r.data.error.required_fields_errors.field, "CUIT");
  EXPECT_EQ(r.data.error.type_fields_errors.row, 4);
  EXPECT_EQ(r.data.error.type_fields_errors.field, "MONTO");
  EXPECT_EQ(r.data.operation_id, "op-1");
  EXPECT_EQ(r.data.rows, 12);
}

// Key matching is case-sensitive, so "Token" and "Success" are skipped. An explicit null counts as
// absent, even when a differently cased key came first.
TEST(WSRespuestas, AbsentNullAndOtherCaseKeysKeepInitialValues) {
  EXPECT_EQ(LeerTWSResponse("{}").success.token, "");
  EXPECT_EQ(LeerTWSResponse(R"({"success":null})").success.token, "");
  EXPECT_EQ(LeerTWSResponse(R"({"success":{"Token":"x","token":null}})").success.token, "");
  EXPECT_FALSE(LeerTWSAnexoResponse(R"({"Success":true})").success);
  // An annex answer with data but no success still reads success as false.
  EXPECT_FALSE(LeerTWSAnexoResponse(R"({"data":{"rows":3}})").success);

  const auto only = LeerTWSAnexoResponse(R"({"success":true})");
  EXPECT_TRUE(only.success);
  EXPECT_EQ(only.data.operation_id, "");
  EXPECT_EQ(only.data.rows, 0);
  EXPECT_EQ(only.data.error.code, 0);

  // In a status answer operation_id sits at the top level, not under data as in an annex answer. A
  // null error leaves data.error as "".
  const auto st = LeerTWSDataOperation(R"({"data":{"error":null},"operation_id":"z"})");
  EXPECT_EQ(st.status.code, 0);
  EXPECT_EQ(st.status.description, "");
  EXPECT_EQ(st.data.error, "");
  EXPECT_EQ(st.operation_id, "z");
}

// rows takes the whole signed 32-bit range. One past either end is refused in the next test.
TEST(WSRespuestas, StatusAnswer) {
  const auto st = LeerTWSDataOperation(
      R"({"status":{"code":4,"description":"Proceso con errores"},"data":{"error":"[\"a\",\"b\"]"},
          "operation_id":"op","rows":2147483647})");
  EXPECT_EQ(st.status.code, 4);
  EXPECT_EQ(st.status.description, "Proceso con errores");
  // error holds a JSON-looking array inside a string, and listaErrores splits it into its items.
  EXPECT_EQ(st.data.listaErrores(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(st.rows, 2147483647);
  EXPECT_EQ(LeerTWSDataOperation(R"({"rows":-2147483648})").rows, -2147483648LL);
}

// One body the reader must refuse, paired with a part that its error message must hold.
struct Refusal {
  const char* text;
  const char* inMessage;  // a part the error message must hold
};

// An empty body reports "Invalid body", and a top level that is not an object reports "no es un
// objeto". Text that does not parse, or has trailing text after the object, reports "no es JSON".
// A type or range error names the dotted path of the value in quotes.
TEST(WSRespuestas, RefusedAnswersNameWhatIsWrong) {
  const Refusal cases[] = {
      {"", "Invalid body"},
      {"[]", "no es un objeto"},
      {"[{\"success\":true}]", "no es un objeto"},
      {"1", "no es un objeto"},
      {"\"text\"", "no es un objeto"},
      {"null", "no es un objeto"},
      {"{", "no es JSON"},
      {"{\"success\":true} x", "no es JSON"},
      {" ", "no es JSON"},
      {"{\"success\":1}", "\"success\""},
      {"{\"success\":\"true\"}", "\"success\""},
      {"{\"data\":[]}", "\"data\""},
      {"{\"data\":{\"rows\":\"3\"}}", "\"data.rows\""},
      {"{\"data\":{\"rows\":1.5}}", "\"data.rows\""},
      {"{\"data\":{\"rows\":2147483648}}", "\"data.rows\""},
      {"{\"data\":{\"rows\":-2147483649}}", "\"data.rows\""},
      {"{\"data\":{\"operation_id\":5}}", "\"data.operation_id\""},
      {"{\"data\":{\"error\":{\"code\":true}}}", "\"data.error.code\""},
      {"{\"data\":{\"error\":{\"type_fields_errors\":{\"field\":[]}}}}",
       "\"data.error.type_fields_errors.field\""},
  };
  for (const auto& c : cases) {
    try {
      // Reaching ADD_FAILURE means the text was read without an exception.
      LeerTWSAnexoResponse(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const EWSRespuestaInvalida& e) {
      EXPECT_NE(std::string(e.what()).find(c.inMessage), std::string::npos)
          << c.text << " -> " << e.what();
    }
  }
  // The sign-in and status readers refuse type mismatches too. A status answer's data.error must
  // be a string, so an array is refused.
  EXPECT_THROW(LeerTWSResponse(R"({"success":{"user":{"email":1}}})"), EWSRespuestaInvalida);
  EXPECT_THROW(LeerTWSDataOperation(R"({"status":{"description":false}})"), EWSRespuestaInvalida);
  EXPECT_THROW(LeerTWSDataOperation(R"({"data":{"error":["a"]}})"), EWSRespuestaInvalida);
}

// 100000 nested brackets under an unknown key must end in EWSRespuestaInvalida, not in unbounded
// recursion.
TEST(WSRespuestas, DeepNestingIsRefusedNotRecursedInto) {
  const std::string deep = "{\"x\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
  EXPECT_THROW(LeerTWSAnexoResponse(deep), EWSRespuestaInvalida);
  // Unknown keys a few levels deep are still fine.
  EXPECT_TRUE(LeerTWSAnexoResponse(R"({"x":[[[{"y":{}}]]],"success":true})").success);
}

// Lines are cut at the "," quoted separator, then brackets and quotes are dropped, then the text
// is cut at CRLF, CR or LF. A final line break adds no empty line, but an empty middle line stays.
// For "a\",\",\"b", the first `","` is taken at index 1. The overlapping one at index 3 is
// skipped, and `,"b` loses its quote to become ",b".
TEST(WSRespuestas, ListaErrores) {
  struct Case {
    std::string error;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"[\"primero\",\"segundo\"]", {"primero", "segundo"}},
      {"sin separador [x] \"y\"", {"sin separador x y"}},
      {"uno\r\ndos\rtres\ncuatro", {"uno", "dos", "tres", "cuatro"}},
      {"final\r\n", {"final"}},
      {"a\n\nb", {"a", "", "b"}},
      {"\n", {""}},
      {"\",\"", {""}},
      {"a\",\"\",\"b", {"a", "", "b"}},
      {"a\",\",\"b", {"a", ",b"}},  // left to right without overlaps
      {"  espacios  ", {"  espacios  "}},
  };
  for (const auto& c : cases) EXPECT_EQ(ListaErrores(c.error), c.lines) << c.error;
  // The member form gives the same lines and leaves error as it was.
  TWSErrorOperation op;
  op.error = "[\"x\"]";
  EXPECT_EQ(op.listaErrores(), std::vector<std::string>{"x"});
  EXPECT_EQ(op.error, "[\"x\"]");
}

}  // namespace
}  // namespace velmora::api
