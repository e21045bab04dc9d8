/*
 * Builds presentation packages in memory for tests, from a list of slide titles down to the bytes
 * of the zip. make_pptx writes the XML parts and hands them to make_zip, which compresses them
 * through minizip into a string. with_stored_run then works on such finished bytes: it cuts the
 * package at its central directory and adds one uncompressed part filled with a single character.
 * That part is described by its length and never built, so a test can have a huge part without
 * holding it in memory.
 */
#include "tests/host/pptx_maker.h"

#include <zip.h>
#include <zlib.h>

#include "host/zip_memory.h"

#include <algorithm>
#include <cstring>

namespace zorvia_test {

namespace {

// Covers the characters that matter in element text; quotes stay as they are, so the result is not
// meant for attribute values. It goes byte by byte, which leaves UTF-8 sequences whole.
std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out += c;
  }
  return out;
}

}  // namespace

// Parts are stored in the order given. The empty file name is only a placeholder, as the io
// functions send everything to sink.
std::string make_zip(const std::vector<std::pair<std::string, std::string>>& parts) {
  zorvia_host::ZipMemory sink;
  auto io = zorvia_host::zip_memory_io(sink);
  zipFile zip = zipOpen2_64("", APPEND_STATUS_CREATE, nullptr, &io);
  for (const auto& [name, content] : parts) {
    zip_fileinfo info{};
    zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0);
    zipWriteInFileInZip(zip, content.data(), static_cast<unsigned>(content.size()));
    zipCloseFileInZip(zip);
  }
  // Closing writes the central directory and the end record, so sink.bytes is a complete package
  // only after this call.
  zipClose(zip, nullptr);
  return sink.bytes;
}

// The two sizes pad every slide. slide_attribute_bytes adds a long attribute to the root element.
// slide_prolog_bytes puts that many '0' characters between the XML declaration and the root
// element, where XML allows no text, so such a slide is not well-formed.
std::string make_pptx(const std::vector<std::string>& titles, std::size_t slide_attribute_bytes,
                      std::size_t slide_prolog_bytes) {
  const std::string p = "http://schemas.openxmlformats.org/presentationml/2006/main";
  const std::string a = "http://schemas.openxmlformats.org/drawingml/2006/main";
  const std::string r = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  std::vector<std::pair<std::string, std::string>> parts;
  std::string types =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/ppt/presentation.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml\"/>";
  std::string ids, rels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  // A slide is tied together by its numbers: the first title gives slide1.xml, slide id 256 and
  // rId10, the third slide3.xml, 258 and rId12. The rId in the slide list must equal the one in
  // the relationships, or the slide cannot be found.
  for (std::size_t i = 0; i < titles.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    types += "<Override PartName=\"/ppt/slides/slide" + n +
             ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.presentationml.slide+xml\"/>";
    ids += "<p:sldId id=\"" + std::to_string(256 + i) + "\" r:id=\"rId" + std::to_string(i + 10) + "\"/>";
    rels += "<Relationship Id=\"rId" + std::to_string(i + 10) +
            "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/slide\" "
            "Target=\"slides/slide" + n + ".xml\"/>";
    // The body shape comes before the title shape, so a reader that took the first text instead of
    // the placeholder of type title would return the wrong words.
    parts.emplace_back(
        "ppt/slides/slide" + n + ".xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>" + std::string(slide_prolog_bytes, '0') +
            "<p:sld xmlns:a=\"" + a + "\" xmlns:r=\"" + r +
            "\" xmlns:p=\"" + p + "\"" +
            (slide_attribute_bytes > 0 ? " note=\"" + std::string(slide_attribute_bytes, 'x') + "\"" : std::string()) +
            "><p:cSld><p:spTree>"
            "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"Body\"/><p:cNvSpPr/><p:nvPr><p:ph idx=\"1\"/></p:nvPr></p:nvSpPr>"
            "<p:txBody><a:p><a:r><a:t>Body text of slide " + n + "</a:t></a:r></a:p></p:txBody></p:sp>"
            "<p:sp><p:nvSpPr><p:cNvPr id=\"3\" name=\"Title\"/><p:cNvSpPr/><p:nvPr><p:ph type=\"title\"/></p:nvPr>"
            "</p:nvSpPr><p:txBody><a:p><a:r><a:t>" + escaped(titles[i]) + "</a:t></a:r></a:p></p:txBody></p:sp>"
            "</p:spTree></p:cSld></p:sld>");
  }
  types += "</Types>";
  rels += "</Relationships>";
  // These parts can only be added after the loop, when every slide has put its entry into types,
  // rels and ids.
  parts.emplace_back("[Content_Types].xml", types);
  parts.emplace_back("ppt/_rels/presentation.xml.rels", rels);
  parts.emplace_back("ppt/presentation.xml",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><p:presentation xmlns:a=\"" + a +
                         "\" xmlns:r=\"" + r + "\" xmlns:p=\"" + p + "\"><p:sldIdLst>" + ids +
                         "</p:sldIdLst></p:presentation>");
  return make_zip(parts);
}

namespace {

// Writes the lowest byte first, as zip records need: 0x0201 in two bytes comes out as 01 02.
void put(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}
std::uint32_t get(const std::string& in, std::size_t at, int bytes) {
  std::uint32_t value = 0;
  // Reads from the highest byte down, undoing put. The cast to unsigned char keeps a byte of 0x80
  // or more from being sign-extended over the others.
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(in[at + static_cast<std::size_t>(i)]);
  return value;
}

}  // namespace

// The resulting package is head, then run times the fill character, then tail. The input must be a
// plain zip without a comment, and the new size and offsets must fit in 32 bits, since the records
// written here have no wider fields.
PackageWithRun with_stored_run(const std::string& zip, const std::string& name, std::uint64_t size, char fill) {
  // The end record of a package without a comment: its last 22 bytes.
  const std::size_t end = zip.size() - 22;
  // Offsets within the end record: the total number of entries at 10, the directory's size at 12
  // and its position at 16.
  const std::uint32_t entries = get(zip, end + 10, 2);
  const std::uint32_t directory_size = get(zip, end + 12, 4);
  const std::uint32_t directory_at = get(zip, end + 16, 4);
  const std::string chunk(1u << 20, fill);
  uLong crc = crc32(0, nullptr, 0);
  // The checksum is taken over one reused 1 MiB chunk, so memory stays small whatever the size: a
  // run of 2.5 MiB takes three turns, the last over half a chunk.
  for (std::uint64_t left = size; left > 0;) {
    const auto n = static_cast<uInt>(std::min<std::uint64_t>(left, chunk.size()));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(chunk.data()), n);
    left -= n;
  }
  const auto size32 = static_cast<std::uint32_t>(size);
  const auto name_size = static_cast<std::uint32_t>(name.size());
  // What the local header and the directory entry both say of the part,
  // from the version needed on: stored, dated 1 January 1980.
  const auto describe = [&](std::string& out) {
    put(out, 20, 2);
    put(out, 0, 2);
    put(out, 0, 2);
    put(out, 0, 2);
    // The date packs years since 1980, month and day as year * 512 + month * 32 + day, so 0 + 32 +
    // 1 is 0x21.
    put(out, 0x21, 2);
    put(out, static_cast<std::uint32_t>(crc), 4);
    // The size is written twice, as compressed and uncompressed, and the two are equal because the
    // part is stored.
    put(out, size32, 4);
    put(out, size32, 4);
    put(out, name_size, 2);
  };
  PackageWithRun out;
  // Cutting exactly at the directory leaves the earlier parts where they were, so their directory
  // entries stay valid. The new local header starts at directory_at, the offset its own entry
  // gives below.
  out.head = zip.substr(0, directory_at);
  put(out.head, 0x04034b50, 4);
  describe(out.head);
  put(out.head, 0, 2);  // extra
  out.head += name;
  out.run = size;
  out.fill = fill;
  // The directory with the part's entry after the others, and its end.
  out.tail = zip.substr(directory_at, directory_size);
  put(out.tail, 0x02014b50, 4);
  put(out.tail, 20, 2);  // made by
  describe(out.tail);
  for (int i = 0; i < 4; ++i) put(out.tail, 0, 2);  // extra, comment, disk, inner attributes
  put(out.tail, 0, 4);                               // outer attributes
  put(out.tail, directory_at, 4);
  out.tail += name;
  // The run is not in head, so its length is added: a head of 500 bytes and a run of 1000000 put
  // the directory at 1000500.
  const auto new_directory_at = static_cast<std::uint32_t>(out.head.size() + size);
  // Has to be taken before the end record is appended, while tail holds the directory alone.
  const auto new_directory_size = static_cast<std::uint32_t>(out.tail.size());
  put(out.tail, 0x06054b50, 4);
  put(out.tail, 0, 2);
  put(out.tail, 0, 2);
  // The count appears twice, for this disk and for the whole archive, which are the same in a
  // package of one file.
  put(out.tail, entries + 1, 2);
  put(out.tail, entries + 1, 2);
  put(out.tail, new_directory_size, 4);
  put(out.tail, new_directory_at, 4);
  put(out.tail, 0, 2);
  return out;
}

}  // namespace zorvia_test
