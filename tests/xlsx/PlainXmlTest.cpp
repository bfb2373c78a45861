// The plain scanner beside expat: for documents in the plain form, documents out of it and
// malformed ones, fed whole and in pieces down to one byte, the reader passes exactly what expat
// alone passes and fails exactly where expat fails; and the parts the independent writers of the
// fixtures wrote are all in the plain form, so that they take the fast way.
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <string>
#include <vector>

#include "PlainXmlDiff.h"

namespace velmora::xlsx {
namespace {

using namespace velmora::xlsx::testing;

const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

struct Case {
  const char* what;
  std::string doc;
  bool plain;  // whether the scanner reads it to the end itself
};

std::vector<Case> Cases() {
  return {
      // In the plain form.
      {"a sheet as Excel writes it",
       kDecl + "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
               "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
               "<sheetData><row r=\"1\" spans=\"1:2\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
               "<c r=\"B1\" s=\"1\"><v>1.5</v></c></row></sheetData></worksheet>",
       true},
      {"a part as Excel writes it, CR LF after the declaration and between attributes",
       "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
       "<sst xmlns=\"u\"\r\n count=\"1\"><si><t>a</t></si\r></sst>\r\n",
       true},
      {"a byte-order mark and no declaration", "\xEF\xBB\xBF<a><b x=\"1\"/></a>", true},
      {"declaration in single quotes, lower-case encoding",
       "<?xml version='1.0' encoding='utf-8'?><a/>", true},
      {"references in text and values",
       kDecl + "<a x=\"&lt;&amp;&#x41;&#66;&quot;&apos;&gt;\">a &gt; b &quot;c&apos; &#x20AC; "
               "&#128512;</a>",
       true},
      {"characters of every length",
       kDecl + "<a x=\"\xC3\xB1\xE2\x82\xAC\xF0\x9F\x98\x80\">\xC3\xB1\xE2\x82\xAC\xF0\x9F\x98\x80"
               "</a>",
       true},
      {"spacing inside tags and between elements",
       kDecl + "<a\n\tx = '1'\n  y=\"2\" ><b  />\n  <c>\t t \n</c >\n</a>\n\n", true},
      {"prefixed names", kDecl + "<x:a xmlns:x=\"u\"><x:c r=\"A1\"><x:v>1</x:v></x:c></x:a>", true},
      {"brackets that close nothing", kDecl + "<a>]] ]> ]]&gt; ]</a>", true},
      {"a carriage return by reference", kDecl + "<a x=\"&#13;&#9;\">l&#13;</a>", true},
      // Well-formed but out of the plain form: expat reads them.
      {"a comment", kDecl + "<a><!-- n --><b/></a>", false},
      {"a processing instruction", kDecl + "<a><b/><?pi x?></a>", false},
      {"a CDATA section", kDecl + "<a><b>x</b><![CDATA[<c>]]></a>", false},
      {"a carriage return in text", kDecl + "<a><b>x</b>l\r\nm</a>", false},
      {"a tab in an attribute value", kDecl + "<a><b/><c x=\"1\t2\"/></a>", false},
      {"a carriage return in an attribute value", kDecl + "<a><b/><c x=\"1\r2\"/></a>", false},
      {"another encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>", false},
      {"UTF-16", std::string("\xFF\xFE<\0a\0/\0>\0", 10), false},
      {"a name with two colons", kDecl + "<a><b:c:d/></a>", false},
      {"a comment after the root", kDecl + "<a/><!-- n -->", false},
      {"an internal entity", "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", false},
      {"too short to tell", "<a/>", false},
      // Malformed: expat says where.
      {"crossed tags", kDecl + "<a><b></a></b>", false},
      {"an unclosed element", kDecl + "<a><b></b>", false},
      {"a second root", kDecl + "<a/><b/>", false},
      {"text after the root", kDecl + "<a/>x", false},
      {"an attribute twice", kDecl + "<a><b x=\"1\" x=\"2\"/></a>", false},
      {"an unquoted value", kDecl + "<a><b x=1/></a>", false},
      {"'<' in a value", kDecl + "<a><b x=\"<\"/></a>", false},
      {"attributes run together", kDecl + "<a><b x=\"1\"y=\"2\"/></a>", false},
      {"an unknown entity", kDecl + "<a>&nbsp;</a>", false},
      {"a reference to NUL", kDecl + "<a>&#0;</a>", false},
      {"a reference to a surrogate", kDecl + "<a>&#xD800;</a>", false},
      {"\"]]>\" in text", kDecl + "<a>x]]>y</a>", false},
      {"a broken UTF-8 sequence", kDecl + "<a>\xC3\x28</a>", false},
      {"an overlong UTF-8 form", kDecl + "<a>\xC0\xAF</a>", false},
      {"U+FFFE", kDecl + "<a>\xEF\xBF\xBE</a>", false},
      {"a control character", kDecl + "<a>\x01</a>", false},
      {"a name starting with a digit", kDecl + "<a><1b/></a>", false},
      {"an end tag alone", kDecl + "</a>", false},
      {"nothing", "", false},
      {"a cut-off tag", kDecl + "<a><b x=\"1", false},
  };
}

TEST(PlainXml, ReadsAsExpatWholeAndInPieces) {
  for (const Case& c : Cases()) {
    for (size_t chunk : {c.doc.size() + 1, size_t{7}, size_t{3}, size_t{1}}) {
      const ReadResult expat = ReadWithExpatAlone(c.doc, chunk);
      const ReadResult reader = ReadAsTheReader(c.doc, chunk);
      EXPECT_EQ(reader.Log, expat.Log) << c.what << ", pieces of " << chunk;
      EXPECT_EQ(reader.Failure, expat.Failure) << c.what << ", pieces of " << chunk;
      EXPECT_EQ(reader.GaveUp, !c.plain) << c.what << ", pieces of " << chunk;
    }
  }
}

// Past its own bounds (a text or a tag of over a megabyte) the scanner leaves the rest to expat,
// which passes what follows without passing anything twice.
TEST(PlainXml, LongTextsAndTagsGoToExpat) {
  const std::string big(std::size_t{3} << 19, 'x');
  for (const std::string& doc : {kDecl + "<a><b>1</b><t>" + big + "</t><c/></a>",
                                 kDecl + "<a><b>1</b><t x=\"" + big + "\"/><c/></a>"}) {
    const ReadResult reader = ReadAsTheReader(doc, 256 * 1024);
    EXPECT_TRUE(reader.GaveUp);
    EXPECT_EQ(reader.Log, ReadWithExpatAlone(doc, 256 * 1024).Log);
    EXPECT_EQ(reader.Failure, "");
  }
}

std::vector<std::string> PartsOf(const std::string& path) {
  std::vector<std::string> parts;
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (!archive) return parts;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    const std::string name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
    if (name.size() < 4 ||
        (name.substr(name.size() - 4) != ".xml" && name.substr(name.size() - 5) != ".rels"))
      continue;
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    std::string bytes;
    char buf[65536];
    for (zip_int64_t n; file && (n = zip_fread(file, buf, sizeof buf)) > 0;)
      bytes.append(buf, static_cast<size_t>(n));
    if (file) zip_fclose(file);
    parts.push_back(name + "\n" + bytes);
  }
  zip_discard(archive);
  return parts;
}

// LibreOffice, openpyxl and libxlsxwriter all write their parts in the plain form.
TEST(PlainXml, TheWritersPartsArePlain) {
  int seen = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::string(VELMORA_FIXTURES) + "/xlsx")) {
    if (entry.path().extension() != ".xlsx") continue;
    for (const std::string& named : PartsOf(entry.path().string())) {
      const size_t cut = named.find('\n');
      const std::string doc = named.substr(cut + 1);
      const ReadResult reader = ReadAsTheReader(doc, 256 * 1024);
      const std::string where = entry.path().filename().string() + " " + named.substr(0, cut);
      EXPECT_FALSE(reader.GaveUp) << where;
      EXPECT_EQ(reader.Log, ReadWithExpatAlone(doc, 256 * 1024).Log) << where;
      ++seen;
    }
  }
  EXPECT_GT(seen, 100);
}

}  // namespace
}  // namespace velmora::xlsx
