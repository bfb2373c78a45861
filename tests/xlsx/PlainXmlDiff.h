// Reads one XML document twice, as the .xlsx reader would (the plain scanner fed in chunks of a
// given size, then expat from the start past what the scanner passed, should it give up) and with
// expat alone, and writes down what each passed: the two must be the same, events and failure.
// Shared by the scanner's tests and its differential fuzz target.
#pragma once

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "xlsx/PlainXml.h"

namespace velmora::xlsx::testing {

// The events as one text: "<name a=\"v\" ...>" for a start, "</name>" for an end, texts between
// them joined whatever pieces they came in; '<', '>', '"' and '\\' of names, values and texts are
// escaped with a backslash, so that no text can pass for an element.
class EventLog : public TXmlEvents {
 public:
  void Start(const char* name, const char** atts) override {
    Log += '<';
    Escaped(name, std::strlen(name));
    for (const char** a = atts; *a; a += 2) {
      Log += ' ';
      Escaped(a[0], std::strlen(a[0]));
      Log += "=\"";
      Escaped(a[1], std::strlen(a[1]));
      Log += '"';
    }
    Log += '>';
  }
  void End(const char* name) override {
    Log += "</";
    Escaped(name, std::strlen(name));
    Log += '>';
  }
  void Text(const char* text, size_t len) override { Escaped(text, len); }

  std::string Log;

 private:
  void Escaped(const char* s, size_t len) {
    for (size_t i = 0; i < len; ++i) {
      if (s[i] == '<' || s[i] == '>' || s[i] == '"' || s[i] == '\\') Log += '\\';
      Log += s[i];
    }
  }
};

struct ReadResult {
  std::string Log;
  std::string Failure;  // expat's error and where, or empty
  bool GaveUp = false;  // the scanner left the document to expat
};

inline void XMLCALL LogStart(void* data, const XML_Char* name, const XML_Char** atts) {
  static_cast<TXmlEvents*>(data)->Start(name, atts);
}
inline void XMLCALL LogEnd(void* data, const XML_Char* name) {
  static_cast<TXmlEvents*>(data)->End(name);
}
inline void XMLCALL LogText(void* data, const XML_Char* text, int len) {
  static_cast<TXmlEvents*>(data)->Text(text, static_cast<size_t>(len));
}
// Expat as the reader sets it up, over the whole document in one piece (the reader refuses a
// document type besides); the failure, if any, as "error line:column".
inline std::string ReadWithExpat(std::string_view doc, TXmlEvents& events) {
  XML_Parser parser = XML_ParserCreate(nullptr);
  XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
  XML_SetUserData(parser, &events);
  XML_SetElementHandler(parser, LogStart, LogEnd);
  XML_SetCharacterDataHandler(parser, LogText);
  std::string failure;
  if (XML_Parse(parser, doc.data(), static_cast<int>(doc.size()), XML_TRUE) != XML_STATUS_OK)
    failure = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " " +
              std::to_string(XML_GetCurrentLineNumber(parser)) + ":" +
              std::to_string(XML_GetCurrentColumnNumber(parser));
  XML_ParserFree(parser);
  return failure;
}

inline ReadResult ReadAsTheReader(std::string_view doc, size_t chunk) {
  ReadResult r;
  EventLog log;
  TPlainXmlScanner scanner(log);
  bool plain = true;
  for (size_t at = 0; plain && at < doc.size(); at += chunk) {
    const size_t n = std::min(chunk, doc.size() - at);
    std::memcpy(scanner.Space(n), doc.data() + at, n);
    plain = scanner.Commit(n);
  }
  if (plain && scanner.Finish()) {
    r.Log = log.Log;
    return r;
  }
  r.GaveUp = true;
  TXmlSkippingEvents rest(log, scanner.ElementEvents());
  r.Failure = ReadWithExpat(doc, rest);
  r.Log = log.Log;
  return r;
}

inline ReadResult ReadWithExpatAlone(std::string_view doc) {
  ReadResult r;
  EventLog log;
  r.Failure = ReadWithExpat(doc, log);
  r.Log = log.Log;
  return r;
}

}  // namespace velmora::xlsx::testing
