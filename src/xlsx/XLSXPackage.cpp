#include "xlsx/XLSXPackage.h"

#include <expat.h>
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <unordered_set>
#include <vector>

#include "core/Platform.h"
#include "xlsx/PlainXml.h"
#include "xlsx/XLSXErrors.h"

namespace velmora::xlsx {

namespace {

constexpr int kChunk = 256 * 1024;
// The plain scanner takes bigger steps: each step of the inflater copies its 32 KB window.
constexpr size_t kPlainChunk = 1024 * 1024;

std::string_view LocalName(const char* name) { return XmlAttributes::LocalNameOf(name); }

struct ZipFileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};
struct ParserFree {
  void operator()(XML_ParserStruct* p) const { XML_ParserFree(p); }
};

// What the events of one part do to its handler, whether they come from the plain scanner or from
// expat: the bound on nesting, the namespaces that decide which elements the handler hears, and
// the collection of text with its bound. What it throws is the handler's or the bound's.
class EventSink : public XmlEvents {
 public:
  EventSink(XmlPartHandler& handler, XmlNs ns, bool& collectFlag, const std::string& part,
            const XlsxLimits& limits)
      : handler_(handler),
        ns_(ns),
        collectFlag_(collectFlag),
        part_(part),
        limits_(limits),
        passed_(static_cast<size_t>(std::max(limits.MaxDepth, 0)) + 1, 0) {}

  void Start(const char* name, const char** atts) override {
    if (++depth_ > limits_.MaxDepth) throw EXLSXError::TooBig(part_, "anida demasiados elementos");
    scope_.Enter(atts, depth_);
    bool pass = false;
    const std::string_view full(name);
    const size_t colon = full.find(':');
    const std::string_view local = colon == std::string_view::npos ? full : full.substr(colon + 1);
    if (hiddenDepth_ == 0) {
      const XmlNs ns =
          scope_.Of(colon == std::string_view::npos ? std::string_view() : full.substr(0, colon));
      if (ns == ns_) {
        pass = true;
      } else if (depth_ == 1) {
        foreignRoot_ = true;
        hiddenDepth_ = depth_;
      } else if (ns != XmlNs::MarkupCompatibility ||
                 (local != "AlternateContent" && local != "Fallback")) {
        // A wrapper and its fallback are looked through; a choice needs what we don't know.
        hiddenDepth_ = depth_;
      }
    }
    passed_[static_cast<size_t>(depth_)] = pass;
    if (!pass) return;
    collectFlag_ = false;
    handler_.Start(local, XmlAttributes(atts, &scope_));
    if (collectFlag_ && collectDepth_ < 0) {
      collectDepth_ = depth_;
      text_.clear();
    }
  }
  void End(const char* name) override {
    if (passed_[static_cast<size_t>(depth_)]) {
      if (collectDepth_ == depth_) {
        collectDepth_ = -1;
        handler_.End(LocalName(name), text_);
      } else {
        std::string none;
        handler_.End(LocalName(name), none);
      }
    }
    if (hiddenDepth_ == depth_) hiddenDepth_ = 0;
    scope_.Leave(depth_);
    --depth_;
  }
  void Text(const char* text, size_t len) override {
    if (collectDepth_ < 0) return;
    if (text_.size() + len > limits_.MaxText)
      throw EXLSXError::TooBig(part_, "tiene un texto demasiado largo");
    text_.append(text, len);
  }
  size_t Shortcut(const char* p, const char* end, uint64_t& events) override {
    if (hiddenDepth_ != 0 || collectDepth_ >= 0 || depth_ + 2 > limits_.MaxDepth ||
        scope_.Of(std::string_view()) != ns_)
      return 0;
    return handler_.Shortcut(p, end, events);
  }
  // A start tag the handler took alone, of its namespace and declaring none.
  void Opened() override {
    ++depth_;
    passed_[static_cast<size_t>(depth_)] = true;
  }
  // Whether the root element was of another namespace than the handler's (it heard nothing).
  bool ForeignRoot() const { return foreignRoot_; }

 private:
  XmlPartHandler& handler_;
  XmlNs ns_;
  bool& collectFlag_;
  const std::string& part_;
  const XlsxLimits& limits_;
  XmlNamespaces scope_;
  std::vector<uint8_t> passed_;  // by depth: whether the open element was passed to the handler
  int depth_ = 0;
  int hiddenDepth_ = 0;    // depth of the foreign element whose content is hidden, 0 when none
  int collectDepth_ = -1;  // depth of the element whose text is collected, -1 when none
  bool foreignRoot_ = false;
  std::string text_;
};

// ISA-L is loaded at the first part that needs it rather than linked: binding it costs every
// command's start-up, and most commands open no workbook. Without it, libzip does the work.
struct IsalApi {
  decltype(&isal_inflate_init) inflateInit = nullptr;
  decltype(&isal_inflate) inflate = nullptr;
  decltype(&crc32_gzip_refl) crc = nullptr;
};

const IsalApi* Isal() {
  static const IsalApi* const api = []() -> const IsalApi* {
    void* lib = platform::OpenLibrary("libisal.so.2", false);
    if (!lib) return nullptr;
    static IsalApi loaded;
    loaded.inflateInit = reinterpret_cast<decltype(loaded.inflateInit)>(
        platform::LibrarySymbol(lib, "isal_inflate_init"));
    loaded.inflate =
        reinterpret_cast<decltype(loaded.inflate)>(platform::LibrarySymbol(lib, "isal_inflate"));
    loaded.crc =
        reinterpret_cast<decltype(loaded.crc)>(platform::LibrarySymbol(lib, "crc32_gzip_refl"));
    if (!loaded.inflateInit || !loaded.inflate || !loaded.crc) return nullptr;
    return &loaded;
  }();
  return api;
}

// Inflates a part chunk by chunk, bounding the bytes it and every part together inflate to,
// whatever the archive claims, and their ratio to the part's compressed bytes. Rewinding opens
// the entry afresh, and the bytes read before no longer count.
//
// An entry stored or deflated without encryption, the usual case, is read as its compressed bytes
// and inflated here with ISA-L, which takes the CRC as it goes: libzip's own path (zlib) costs
// twice the instructions to inflate, copies every byte twice more and takes the CRC several
// times slower. Any other entry (and one whose directory record lacks a size or a CRC), or every
// entry when ISA-L cannot be loaded, is left to libzip whole.
class PartInflater : public XmlPartSource {
 public:
  PartInflater(zip_t* archive, zip_uint64_t index, const std::string& part, const zip_stat_t* st,
               uint64_t& total, const XlsxLimits& limits)
      : zip_(archive), index_(index), part_(part), total_(total), limits_(limits) {
    if (st) {
      if (st->valid & ZIP_STAT_COMP_SIZE) compressed_ = st->comp_size;
      constexpr zip_uint64_t kNeeded =
          ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD |
          ZIP_STAT_ENCRYPTION_METHOD;
      isal_ = limits.FastInflate ? Isal() : nullptr;
      direct_ = isal_ && (st->valid & kNeeded) == kNeeded && st->encryption_method == ZIP_EM_NONE &&
                (st->comp_method == ZIP_CM_DEFLATE || st->comp_method == ZIP_CM_STORE);
      deflated_ = st->comp_method == ZIP_CM_DEFLATE;
      crc_ = st->crc;
    }
    Open();
  }

  size_t Read(void* buffer, size_t size) override {
    const size_t n = direct_ ? ReadDirect(buffer, size) : ReadThroughLibzip(buffer, size);
    inflated_ += static_cast<uint64_t>(n);
    total_ += static_cast<uint64_t>(n);
    if (inflated_ > limits_.MaxPartBytes || total_ > limits_.MaxTotalBytes)
      throw EXLSXError::TooBig(part_, "se descomprime a un tamaño excesivo");
    if (inflated_ > limits_.RatioFloor && inflated_ > limits_.MaxRatio * (compressed_ + 1))
      throw EXLSXError::TooBig(part_, "se descomprime en una proporción sospechosa");
    return n;
  }
  void Rewind() override {
    total_ -= inflated_;
    inflated_ = 0;
    Open();
  }

 private:
  void Open() {
    file_.reset(zip_fopen_index(zip_, index_, direct_ ? ZIP_FL_COMPRESSED : 0));
    if (!file_) {
      const int code = zip_error_code_zip(zip_get_error(zip_));
      if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_ENCRNOTSUPP || code == ZIP_ER_WRONGPASSWD)
        throw EXLSXError::Encrypted();
      throw EXLSXError::Damaged("la parte " + part_ + " no se puede leer");
    }
    if (!direct_) return;
    left_ = compressed_;
    ended_ = false;
    runningCrc_ = 0;
    if (!deflated_) return;
    if (!stream_) stream_ = std::make_unique<inflate_state>();
    isal_->inflateInit(stream_.get());
    stream_->crc_flag = ISAL_GZIP_NO_HDR;  // the CRC-32 of the inflated bytes, as ZIP keeps it
    if (!input_) input_.reset(new unsigned char[kInput]);
  }

  [[noreturn]] void Undecodable() const {
    throw EXLSXError::Damaged("la parte " + part_ + " no se puede descomprimir");
  }

  size_t ReadThroughLibzip(void* buffer, size_t size) {
    const zip_int64_t n = zip_fread(file_.get(), buffer, size);
    if (n < 0) Undecodable();
    return static_cast<size_t>(n);
  }

  // Compressed bytes of the entry into buf, no more than it holds; throws when they end early.
  size_t Fetch(void* buf, size_t size) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(size, left_));
    if (want == 0) return 0;
    const zip_int64_t n = zip_fread(file_.get(), buf, want);
    if (n <= 0) Undecodable();
    left_ -= static_cast<uint64_t>(n);
    return static_cast<size_t>(n);
  }

  size_t ReadDirect(void* buffer, size_t size) {
    if (ended_) {
      // At the end the CRC must be the one the archive has, else the bytes were damaged.
      if (runningCrc_ != crc_) Undecodable();
      return 0;
    }
    size_t n = 0;
    if (!deflated_) {
      n = Fetch(buffer, size);
      runningCrc_ = isal_->crc(runningCrc_, static_cast<const unsigned char*>(buffer), n);
      if (left_ == 0) ended_ = true;
    } else {
      inflate_state& z = *stream_;
      z.next_out = static_cast<uint8_t*>(buffer);
      z.avail_out = static_cast<uint32_t>(std::min<size_t>(size, UINT32_MAX));
      while (z.avail_out > 0) {
        if (z.avail_in == 0) {
          z.next_in = input_.get();
          z.avail_in = static_cast<uint32_t>(Fetch(input_.get(), kInput));
          if (z.avail_in == 0) Undecodable();  // the stream goes on past the entry
        }
        if (isal_->inflate(&z) != ISAL_DECOMP_OK) Undecodable();
        if (z.block_state == ISAL_BLOCK_FINISH) {
          ended_ = true;
          runningCrc_ = z.crc;
          break;
        }
      }
      n = size - z.avail_out;
    }
    if (n == 0) return ReadDirect(buffer, size);
    return n;
  }

  static constexpr size_t kInput = 256 * 1024;
  zip_t* zip_;
  zip_uint64_t index_;
  std::unique_ptr<zip_file_t, ZipFileCloser> file_;
  const std::string& part_;
  uint64_t compressed_ = 0;
  uint64_t& total_;
  const XlsxLimits& limits_;
  uint64_t inflated_ = 0;
  const IsalApi* isal_ = nullptr;
  bool direct_ = false, deflated_ = false, ended_ = false;
  uint32_t crc_ = 0, runningCrc_ = 0;
  uint64_t left_ = 0;  // compressed bytes not yet fetched
  std::unique_ptr<inflate_state> stream_;  // tables and history: too big for the stack
  std::unique_ptr<unsigned char[]> input_;
};

// The state expat's callbacks share while one part is parsed. C++ exceptions never cross expat's
// frames: a callback that fails stops the parser and leaves its exception here.
struct ParseState {
  XML_Parser parser = nullptr;
  const std::string* part = nullptr;
  XmlEvents* sink = nullptr;
  std::exception_ptr failure;

  void Fail(std::exception_ptr e) {
    if (!failure) failure = std::move(e);
    XML_StopParser(parser, XML_FALSE);
  }
};

void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** atts) {
  auto* s = static_cast<ParseState*>(data);
  if (s->failure) return;
  try {
    s->sink->Start(name, atts);
  } catch (...) {
    s->Fail(std::current_exception());
  }
}

void XMLCALL OnEnd(void* data, const XML_Char* name) {
  auto* s = static_cast<ParseState*>(data);
  if (s->failure) return;
  try {
    s->sink->End(name);
  } catch (...) {
    s->Fail(std::current_exception());
  }
}

void XMLCALL OnText(void* data, const XML_Char* text, int len) {
  auto* s = static_cast<ParseState*>(data);
  if (s->failure) return;
  try {
    s->sink->Text(text, static_cast<size_t>(len));
  } catch (...) {
    s->Fail(std::current_exception());
  }
}

void XMLCALL OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  auto* s = static_cast<ParseState*>(data);
  s->Fail(std::make_exception_ptr(EXLSXError::Dtd(*s->part)));
}

void XMLCALL OnEntityDecl(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                          const XML_Char*, const XML_Char*, const XML_Char*) {
  auto* s = static_cast<ParseState*>(data);
  s->Fail(std::make_exception_ptr(EXLSXError::Dtd(*s->part)));
}

void ParseWithExpat(XmlPartSource& source, const std::string& part, XmlEvents& sink,
                    const std::function<void(size_t)>& onBytes) {
  std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreate(nullptr));
  if (!parser) throw std::bad_alloc();
  // Parameter entities stay unparsed (the default); any DTD stops the parse before use.
  XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
  ParseState state{parser.get(), &part, &sink, {}};
  XML_SetUserData(parser.get(), &state);
  XML_SetElementHandler(parser.get(), OnStart, OnEnd);
  XML_SetCharacterDataHandler(parser.get(), OnText);
  XML_SetStartDoctypeDeclHandler(parser.get(), OnDoctype);
  XML_SetEntityDeclHandler(parser.get(), OnEntityDecl);
  for (;;) {
    void* buffer = XML_GetBuffer(parser.get(), kChunk);
    if (!buffer) throw std::bad_alloc();
    const size_t n = source.Read(buffer, kChunk);
    if (XML_ParseBuffer(parser.get(), static_cast<int>(n), n == 0) != XML_STATUS_OK) {
      if (state.failure) std::rethrow_exception(state.failure);
      throw EXLSXError::BadXml(part, XML_GetCurrentLineNumber(parser.get()),
                               XML_GetCurrentColumnNumber(parser.get()) + 1);
    }
    if (state.failure) std::rethrow_exception(state.failure);
    if (onBytes && n > 0) onBytes(n);
    if (n == 0) break;
  }
}

[[noreturn]] void ThrowOpenError(zip_error_t& error) {
  const int code = zip_error_code_zip(&error);
  zip_error_fini(&error);
  if (code == ZIP_ER_MEMORY) throw std::bad_alloc();
  if (code == ZIP_ER_OPEN || code == ZIP_ER_READ || code == ZIP_ER_NOENT)
    throw EXLSXError::Damaged("no se pudo abrir el archivo");
  throw EXLSXError::Damaged("no es un archivo ZIP válido");
}

}  // namespace

XmlNs ClassifyNamespace(std::string_view uri) {
  if (uri == "http://schemas.openxmlformats.org/spreadsheetml/2006/main" ||
      uri == "http://purl.oclc.org/ooxml/spreadsheetml/main")
    return XmlNs::SpreadsheetML;
  if (uri == "http://schemas.openxmlformats.org/officeDocument/2006/relationships" ||
      uri == "http://purl.oclc.org/ooxml/officeDocument/relationships")
    return XmlNs::Relationships;
  if (uri == "http://schemas.openxmlformats.org/package/2006/relationships")
    return XmlNs::PackageRelationships;
  if (uri == "http://schemas.openxmlformats.org/markup-compatibility/2006")
    return XmlNs::MarkupCompatibility;
  return uri.empty() ? XmlNs::None : XmlNs::Other;
}

void XmlNamespaces::EnterScope(const char** atts, int depth) {
  for (const char** a = atts; *a; a += 2) {
    const char* n = *a;
    if (n[0] != 'x' || std::strncmp(n, "xmlns", 5) != 0 || (n[5] != '\0' && n[5] != ':')) continue;
    const XmlNs ns = ClassifyNamespace(a[1]);
    if (n[5] == '\0') {
      bindings_.push_back(Binding{std::string(), ns, depth});
      default_ = ns;
    } else {
      bindings_.push_back(Binding{std::string(n + 6), ns, depth});
    }
  }
}

void XmlNamespaces::LeaveScope(int depth) {
  bool defaultLeft = false;
  while (!bindings_.empty() && bindings_.back().Depth == depth) {
    defaultLeft = defaultLeft || bindings_.back().Prefix.empty();
    bindings_.pop_back();
  }
  if (!defaultLeft) return;
  default_ = XmlNs::None;
  for (auto b = bindings_.rbegin(); b != bindings_.rend(); ++b)
    if (b->Prefix.empty()) {
      default_ = b->Ns;
      break;
    }
}

XmlNs XmlNamespaces::Of(std::string_view prefix) const {
  if (prefix.empty()) return default_;
  for (auto b = bindings_.rbegin(); b != bindings_.rend(); ++b)
    if (b->Prefix == prefix) return b->Ns;
  return XmlNs::Other;  // undeclared, or xml: whose attributes the reader never needs
}

bool XmlAttributes::HasPrefix(const char* name) { return std::strchr(name, ':') != nullptr; }

std::string_view XmlAttributes::LocalNameOf(const char* name) {
  const std::string_view all(name);
  const size_t colon = all.rfind(':');
  return colon == std::string_view::npos ? all : all.substr(colon + 1);
}

const char* XmlAttributes::Get(std::string_view name) const {
  for (const char** a = atts_; a && *a; a += 2)
    if (name == *a) return a[1];
  return nullptr;
}

const char* XmlAttributes::Get(XmlNs ns, std::string_view name) const {
  for (const char** a = atts_; a && *a; a += 2) {
    const char* colon = std::strchr(*a, ':');
    if (colon && name == colon + 1 && ns_ &&
        ns_->Of(std::string_view(*a, static_cast<size_t>(colon - *a))) == ns)
      return a[1];
  }
  return nullptr;
}

bool StreamXmlPart(XmlPartSource& source, const std::string& part, XmlEvents& events,
                   bool plainScanner, const std::function<void(size_t)>& onBytes) {
  uint64_t reported = 0, passed = 0;
  if (plainScanner) {
    PlainXmlScanner scanner(events);
    for (;;) {
      const size_t n = source.Read(scanner.Space(kPlainChunk), kPlainChunk);
      if (n == 0 ? !scanner.Finish() : !scanner.Commit(n)) break;
      if (n == 0) return false;
      if (onBytes) onBytes(n);
      reported += n;
    }
    // Not in the plain form: expat reads the part from its start; what the scanner passed and
    // reported is not passed or reported again.
    passed = scanner.ElementEvents();
    source.Rewind();
  }
  XmlSkippingEvents rest(events, passed);
  ParseWithExpat(source, part, rest, [&](size_t n) {
    const size_t again = static_cast<size_t>(std::min<uint64_t>(n, reported));
    reported -= again;
    if (onBytes && n > again) onBytes(n - again);
  });
  return true;
}

std::unique_ptr<XlsxPackage> XlsxPackage::OpenFile(const std::string& path,
                                                   const XlsxLimits& limits) {
  int code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
  if (!archive) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    ThrowOpenError(error);
  }
  return Checked(archive, limits);
}

std::unique_ptr<XlsxPackage> XlsxPackage::OpenBuffer(const void* data, size_t size,
                                                     const XlsxLimits& limits) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(data, size, 0, &error);
  if (!source) ThrowOpenError(error);
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (!archive) {
    zip_source_free(source);
    ThrowOpenError(error);
  }
  zip_error_fini(&error);
  return Checked(archive, limits);
}

std::unique_ptr<XlsxPackage> XlsxPackage::Checked(zip_t* archive, const XlsxLimits& limits) {
  std::unique_ptr<XlsxPackage> package(new XlsxPackage(archive, limits));
  // Parts are found without regard to case, so two entries that differ only in case are two
  // candidates for one part as well.
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  std::unordered_set<std::string> names;
  names.reserve(static_cast<size_t>(std::max<zip_int64_t>(count, 0)));
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
    if (!name) continue;
    std::string key(name);
    for (char& c : key)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (!names.insert(std::move(key)).second)
      throw EXLSXError::Damaged("tiene dos entradas con el nombre " + std::string(name));
  }
  return package;
}

XlsxPackage::~XlsxPackage() { zip_discard(zip_); }

int64_t XlsxPackage::Locate(const std::string& part) const {
  return zip_name_locate(zip_, part.c_str(), ZIP_FL_NOCASE);
}

bool XlsxPackage::Has(const std::string& part) const { return Locate(part) >= 0; }

uint64_t XlsxPackage::ClaimedSize(const std::string& part) const {
  const int64_t index = Locate(part);
  zip_stat_t st;
  if (index < 0 || zip_stat_index(zip_, static_cast<zip_uint64_t>(index), 0, &st) != 0) return 0;
  return (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
}

void XlsxPackage::Parse(const std::string& part, XmlPartHandler& handler,
                        const std::function<void(size_t)>& onBytes) {
  const int64_t index = Locate(part);
  if (index < 0) throw EXLSXError::MissingPart(part);
  zip_stat_t st;
  const bool stated = zip_stat_index(zip_, static_cast<zip_uint64_t>(index), 0, &st) == 0;
  PartInflater source(zip_, static_cast<zip_uint64_t>(index), part, stated ? &st : nullptr, total_,
                      limits_);
  EventSink sink(handler, handler.namespace_, handler.collect_, part, limits_);
  StreamXmlPart(source, part, sink, limits_.PlainScanner, onBytes);
  if (sink.ForeignRoot()) throw EXLSXError::ForeignPart(part);
}

std::string ResolvePartName(std::string_view sourcePart, std::string_view target) {
  std::string base;
  if (!target.empty() && target.front() == '/') {
    target.remove_prefix(1);
  } else {
    const size_t slash = sourcePart.rfind('/');
    if (slash != std::string_view::npos) base.assign(sourcePart.substr(0, slash));
  }
  std::vector<std::string> segments;
  auto push = [&](std::string_view path) {
    size_t start = 0;
    while (start <= path.size()) {
      size_t end = path.find('/', start);
      if (end == std::string_view::npos) end = path.size();
      const std::string_view seg = path.substr(start, end - start);
      if (seg == "..") {
        if (!segments.empty()) segments.pop_back();
      } else if (!seg.empty() && seg != ".") {
        segments.emplace_back(seg);
      }
      start = end + 1;
    }
  };
  push(base);
  push(target);
  std::string out;
  for (const std::string& s : segments) {
    if (!out.empty()) out += '/';
    out += s;
  }
  return out;
}

std::string RelationshipsPartOf(std::string_view part) {
  const size_t slash = part.rfind('/');
  if (slash == std::string_view::npos) return "_rels/" + std::string(part) + ".rels";
  return std::string(part.substr(0, slash)) + "/_rels/" + std::string(part.substr(slash + 1)) +
         ".rels";
}

}  // namespace velmora::xlsx
