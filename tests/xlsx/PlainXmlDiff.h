// Reads one XML document twice: through the reader's own glue (StreamXmlPart, which feeds the
// plain scanner pieces of a given size, then expat from the start past what the scanner passed,
// should it give up) and with expat alone, set up here as the reader sets it up; and writes down
// what each passed: the two must be the same, events and failure. Shared by the scanner's tests
// and its differential fuzz target.
#pragma once

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "xlsx/PlainXml.h"
#include "xlsx/XLSXErrors.h"
#include "xlsx/XLSXPackage.h"

namespace velmora::xlsx::testing {

// The events as one text: "<name a=\"v\" ...>" for a start, "</name>" for an end, texts between
// them joined whatever pieces they came in; '<', '>', '"' and '\\' of names, values and texts are
// escaped with a backslash, so that no text can pass for an element.
class EventLog : public XmlEvents {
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
  std::string Failure;  // the reader's message for the failure, or empty
  bool GaveUp = false;  // the scanner left the document to expat
};

// The name failures are told with.
inline const std::string kPartName = "parte";

struct ExpatState {
  XmlEvents* Events;
  XML_Parser Parser;
  bool Dtd = false;
};

inline void XMLCALL LogStart(void* data, const XML_Char* name, const XML_Char** atts) {
  static_cast<ExpatState*>(data)->Events->Start(name, atts);
}
inline void XMLCALL LogEnd(void* data, const XML_Char* name) {
  static_cast<ExpatState*>(data)->Events->End(name);
}
inline void XMLCALL LogText(void* data, const XML_Char* text, int len) {
  static_cast<ExpatState*>(data)->Events->Text(text, static_cast<size_t>(len));
}
inline void XMLCALL LogDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  auto* s = static_cast<ExpatState*>(data);
  s->Dtd = true;
  XML_StopParser(s->Parser, XML_FALSE);
}
// Expat over the document in pieces of `chunk` bytes (expat passes the text before a fault or not
// depending on where the pieces end), refusing a document type as the reader does; the failure,
// if any, in the reader's words.
inline std::string ReadWithExpat(std::string_view doc, size_t chunk, XmlEvents& events) {
  XML_Parser parser = XML_ParserCreate(nullptr);
  XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
  ExpatState state{&events, parser};
  XML_SetUserData(parser, &state);
  XML_SetElementHandler(parser, LogStart, LogEnd);
  XML_SetCharacterDataHandler(parser, LogText);
  XML_SetStartDoctypeDeclHandler(parser, LogDoctype);
  std::string failure;
  XML_Status status = XML_STATUS_OK;
  for (size_t at = 0; status == XML_STATUS_OK && at < doc.size(); at += chunk)
    status = XML_Parse(parser, doc.data() + at, static_cast<int>(std::min(chunk, doc.size() - at)),
                       XML_FALSE);
  if (status == XML_STATUS_OK) status = XML_Parse(parser, "", 0, XML_TRUE);
  if (status != XML_STATUS_OK)
    failure = state.Dtd ? EXLSXError::Dtd(kPartName).what()
                        : EXLSXError::BadXml(kPartName, XML_GetCurrentLineNumber(parser),
                                             XML_GetCurrentColumnNumber(parser) + 1)
                              .what();
  XML_ParserFree(parser);
  return failure;
}

// The document in pieces of at most `chunk` bytes, from its start as often as asked.
class PiecesSource : public XmlPartSource {
 public:
  PiecesSource(std::string_view doc, size_t chunk) : FDoc(doc), FChunk(chunk) {}
  size_t Read(void* buffer, size_t size) override {
    const size_t n = std::min({size, FChunk, FDoc.size() - FAt});
    if (n > 0) std::memcpy(buffer, FDoc.data() + FAt, n);
    FAt += n;
    return n;
  }
  void Rewind() override { FAt = 0; }

 private:
  std::string_view FDoc;
  size_t FChunk, FAt = 0;
};

inline ReadResult ReadAsTheReader(std::string_view doc, size_t chunk) {
  ReadResult r;
  EventLog log;
  PiecesSource source(doc, chunk);
  try {
    r.GaveUp = StreamXmlPart(source, kPartName, log, true);
  } catch (const EXLSXError& e) {
    r.Failure = e.what();
    r.GaveUp = true;  // only expat decides a failure
  }
  r.Log = log.Log;
  return r;
}

inline ReadResult ReadWithExpatAlone(std::string_view doc, size_t chunk) {
  ReadResult r;
  EventLog log;
  r.Failure = ReadWithExpat(doc, std::max<size_t>(chunk, 1), log);
  r.Log = log.Log;
  return r;
}

}  // namespace velmora::xlsx::testing
