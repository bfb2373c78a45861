// A fast reader of the plain XML that spreadsheet writers produce, with expat behind it for
// everything else. Expat spends most of an .xlsx load hashing names; the parts of a workbook are
// written in a small regular form (UTF-8, ASCII names, no DTD, comments, processing instructions
// or CDATA sections), which this scanner reads several times faster. It accepts only what it is
// sure expat accepts alike and passes the same events; at the first byte it is not sure of
// (malformed or merely unusual), it gives up, and expat reads the part afresh, swallowing the
// element events already passed (XmlSkippingEvents). So expat decides every failure and every
// document out of the plain form, and the messages stay those of expat alone.
//
// Text is passed only together with the element event that follows it, after that element's
// tag was read whole; so what was passed when the scanner gives up is a whole number of element
// events and the texts before them, which is what the skipping side swallows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmora::xlsx {

// Where the events of one part go: names and attributes as expat passes them (prefixes kept,
// attributes name, value, ..., null), texts in pieces of any size.
class XmlEvents {
 public:
  virtual ~XmlEvents() = default;
  virtual void Start(const char* name, const char** atts) = 0;
  virtual void End(const char* name) = 0;
  virtual void Text(const char* text, size_t len) = 0;
  // A chance to take the whole element that starts at p ('<', with bytes up to end) at once, as
  // its events would, or several whole elements one after another: answers the bytes it took
  // and sets `events` to the element events they stand for; 0 takes nothing. The scanner offers
  // it between elements with no text pending; an element cut by the end of the bytes is simply
  // not taken. An odd count of events means the bytes were the start tag alone (one event): that
  // element stays open, and its end comes the usual way, and the scanner tells it with Opened.
  // Among whole elements the bytes may also end the open element and start another of the same
  // name that declares no namespace (two events), which leaves the open elements as they were;
  // the taker answers for the name. What it throws leaves as it is.
  virtual size_t Shortcut(const char* /*p*/, const char* /*end*/, uint64_t& /*events*/) {
    return 0;
  }
  virtual void Opened() {}
};

// The end of the run at p of bytes that stand for themselves in text (printable ASCII but for
// '<', '&', '>' and ']', and tab and line feed), up to end: a word at a time, as texts are long.
const char* PlainTextEnd(const char* p, const char* end);

// The length of the UTF-8 character at p (a byte past ASCII, with bytes up to end) when it is
// whole, well formed and one XML allows in text, as the scanner takes it; else 0.
size_t XmlCharLength(const char* p, const char* end);

class PlainXmlScanner {
 public:
  explicit PlainXmlScanner(XmlEvents& events) : events_(events) {}
  PlainXmlScanner(const PlainXmlScanner&) = delete;
  PlainXmlScanner& operator=(const PlainXmlScanner&) = delete;

  // Room for size more bytes after those pending; fill it, then Commit.
  char* Space(size_t size);
  // Scans as far as the bytes allow; false once the scanner has given up (then and for good).
  // What the events throw leaves as it is.
  bool Commit(size_t size);
  // The end of the part: false unless the document is whole.
  bool Finish();
  // Element events passed so far: a start, or an end, is one.
  uint64_t ElementEvents() const { return elementEvents_; }

 private:
  enum class Step { Done, More, GiveUp };
  bool Scan();
  Step Prolog();
  Step Tag();
  Step TextRun();
  Step EndTag();
  Step StartTag();
  Step OpenedByShortcut(size_t taken, uint64_t events);
  void FlushText();

  XmlEvents& events_;
  std::unique_ptr<char[]> buf_;
  size_t capacity_ = 0, pos_ = 0, end_ = 0;  // buf_[pos_, end_) is still to be scanned
  enum class Stage { Start, Prolog, Root, Epilog } stage_ = Stage::Start;
  bool gaveUp_ = false;
  uint64_t elementEvents_ = 0;
  std::vector<std::string> open_;  // names of the open elements
  size_t depth_ = 0;               // open_[0, depth_) are open; the rest are spare strings
  std::string text_;               // the decoded text since the last tag, not yet passed
  int brackets_ = 0;               // literal ']' just before, as "]]>" may not stand in text
  struct Span {
    size_t Name, NameLen, Value, ValueLen;
    bool Refs;
  };
  std::vector<Span> spans_;
  std::vector<const char*> atts_;
};

// Passes events on, but swallows the first `skip` element events and every text before the last
// of them: what a scanner that gave up had already passed.
class XmlSkippingEvents : public XmlEvents {
 public:
  XmlSkippingEvents(XmlEvents& to, uint64_t skip) : to_(to), skip_(skip) {}
  void Start(const char* name, const char** atts) override {
    if (skip_ > 0)
      --skip_;
    else
      to_.Start(name, atts);
  }
  void End(const char* name) override {
    if (skip_ > 0)
      --skip_;
    else
      to_.End(name);
  }
  void Text(const char* text, size_t len) override {
    if (skip_ == 0) to_.Text(text, len);
  }

 private:
  XmlEvents& to_;
  uint64_t skip_;
};

}  // namespace velmora::xlsx
