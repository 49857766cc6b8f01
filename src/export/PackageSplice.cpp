#include "export/PackageSplice.h"

#include <zip.h>
#include <zlib.h>

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <utility>
#include <stdexcept>
#include <string>
#include <system_error>

namespace planivo {
namespace {

constexpr size_t kChunk = 256 * 1024;
constexpr std::string_view kEmptySheetData = "<sheetData></sheetData>";
constexpr std::string_view kSheetDataStart = "<sheetData>";

[[noreturn]] void throwZip(int code)
{
    // Z_ERRNO leaves the system's reason in errno; other codes mean a malformed archive.
    throw std::system_error(code == Z_ERRNO && errno ? errno : EIO, std::generic_category());
}

void check(int code)
{
    if (code != ZIP_OK)
        throwZip(code);
}

void checkStop(const std::stop_token& stop)
{
    if (stop.stop_requested())
        throw std::system_error(ECANCELED, std::generic_category());
}

// The parts of the package that libxlsxwriter wrote, one after the other as they lie in the
// file. Its writer fills in each part's sizes and checksum in the part's own header, and
// the parts are small (the rows are elsewhere): no zip64 fields, no data descriptors.
class Parts {
public:
    struct Part {
        std::string name;
        int method = 0;
        uLong dosDate = 0;
        uLong crc = 0;
        quint64 size = 0;  // uncompressed
        std::string data;  // as stored
    };

    explicit Parts(const QByteArray& path) : m_file(std::fopen(path.constData(), "rb"))
    {
        if (!m_file)
            throwZip(Z_ERRNO);
    }
    ~Parts() { std::fclose(m_file); }

    // The next part; false after the last one.
    bool next(Part& part)
    {
        unsigned char header[30];
        read(header, 4);
        if (le32(header) != 0x04034b50)  // anything else starts the central directory
            return false;
        read(header + 4, sizeof header - 4);
        const unsigned flags = le16(header + 6);
        if (flags & 0x0009)  // encrypted, or sizes after the data
            throw std::logic_error("spliceRows: a package part that its header does not describe");
        part.method = le16(header + 8);
        part.dosDate = (uLong(le16(header + 12)) << 16) | le16(header + 10);
        part.crc = le32(header + 14);
        part.size = le32(header + 22);
        part.name.resize(le16(header + 26));
        read(part.name.data(), part.name.size());
        std::string extra(le16(header + 28), '\0');
        read(extra.data(), extra.size());
        part.data.resize(le32(header + 18));
        read(part.data.data(), part.data.size());
        return true;
    }

private:
    static unsigned le16(const unsigned char* p) { return unsigned(p[0]) | unsigned(p[1]) << 8; }
    static uLong le32(const unsigned char* p) { return uLong(le16(p)) | uLong(le16(p + 2)) << 16; }

    void read(void* into, size_t size)
    {
        if (size && std::fread(into, 1, size, m_file) != size)
            throw std::system_error(std::ferror(m_file) && errno ? errno : EIO, std::generic_category());
    }

    FILE* m_file;
};

class Writer {
public:
    explicit Writer(const QByteArray& path) : m_file(zipOpen64(path.constData(), APPEND_STATUS_CREATE))
    {
        if (!m_file)
            throwZip(Z_ERRNO);
    }
    ~Writer()
    {
        if (m_file)  // on the way out of a failure that is reported already
            zipClose(m_file, nullptr);
    }
    zipFile get() const { return m_file; }
    void close() { check(zipClose(std::exchange(m_file, nullptr), nullptr)); }

private:
    zipFile m_file;
};

zip_fileinfo infoOf(const Parts::Part& part)
{
    zip_fileinfo info{};
    info.dosDate = part.dosDate;
    return info;
}

// Copies a part's compressed bytes as they are.
void copyRaw(zipFile target, const Parts::Part& part)
{
    const zip_fileinfo info = infoOf(part);
    check(zipOpenNewFileInZip2_64(target, part.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, part.method,
                                  Z_DEFAULT_COMPRESSION, 1, 0));
    check(zipWriteInFileInZip(target, part.data.data(), unsigned(part.data.size())));
    check(zipCloseFileInZipRaw64(target, part.size, part.crc));
}

std::string inflated(const Parts::Part& part)
{
    if (part.method != Z_DEFLATED)
        return part.data;
    std::string text(part.size, '\0');
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        throw std::bad_alloc();
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(part.data.data()));
    stream.avail_in = uInt(part.data.size());
    stream.next_out = reinterpret_cast<Bytef*>(text.data());
    stream.avail_out = uInt(text.size());
    const int status = inflate(&stream, Z_FINISH);
    if (inflateEnd(&stream) != Z_OK || status != Z_STREAM_END || stream.avail_out != 0)
        throwZip(Z_DATA_ERROR);
    return text;
}

// Raw deflate of a short text into the open entry; `flush` Z_SYNC_FLUSH leaves the stream
// on a byte boundary for more to follow, Z_FINISH ends it.
void writeDeflated(zipFile target, std::string_view text, int flush)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::bad_alloc();
    std::vector<unsigned char> out(deflateBound(&stream, uLong(text.size())) + 16);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = uInt(text.size());
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    const int status = deflate(&stream, flush);
    const unsigned produced = unsigned(out.size() - stream.avail_out);
    // A stream left open for more to follow is, to deflateEnd, one not finished.
    const int ended = deflateEnd(&stream);
    if (status != (flush == Z_FINISH ? Z_STREAM_END : Z_OK) || ended == Z_STREAM_ERROR)
        throwZip(Z_STREAM_ERROR);
    check(zipWriteInFileInZip(target, out.data(), produced));
}

// The worksheet number of a part ("xl/worksheets/sheet3.xml" is 3), 0 for other parts.
size_t sheetNumber(std::string_view name)
{
    constexpr std::string_view prefix = "xl/worksheets/sheet";
    constexpr std::string_view suffix = ".xml";
    if (!name.starts_with(prefix) || !name.ends_with(suffix))
        return 0;
    const std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return 0;
    return std::stoul(std::string(digits));
}

quint32 crcOf(std::string_view text)
{
    return quint32(crc32(0, reinterpret_cast<const Bytef*>(text.data()), uInt(text.size())));
}

// The worksheet with its rows between the sheetData tags: its beginning, the rows and its
// end are three deflate streams one after the other, which is one deflate stream, and
// their checksums combine into the whole one's.
void writeSheet(zipFile target, const Parts::Part& part, RowCompressor& rows, const std::stop_token& stop)
{
    const std::string xml = inflated(part);
    const size_t at = xml.find(kEmptySheetData);
    if (at == std::string::npos)
        throw std::logic_error("spliceRows: a worksheet without its empty rows: " + part.name);
    const std::string_view head = std::string_view(xml).substr(0, at + kSheetDataStart.size());
    const std::string_view tail = std::string_view(xml).substr(at + kSheetDataStart.size());
    const RowCompressor::Deflated deflated = rows.deflated(stop);

    const quint64 size = head.size() + deflated.rawSize + tail.size();
    const zip_fileinfo info = infoOf(part);
    check(zipOpenNewFileInZip2_64(target, part.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION, 1, size >= 0xffffffff));
    writeDeflated(target, head, Z_SYNC_FLUSH);
    std::vector<char> buffer(kChunk);
    for (quint64 left = deflated.size; left > 0;) {
        checkStop(stop);
        const size_t read = std::fread(buffer.data(), 1, size_t(std::min<quint64>(left, buffer.size())), deflated.data);
        if (read == 0)
            throw std::system_error(std::ferror(deflated.data) && errno ? errno : EIO, std::generic_category());
        check(zipWriteInFileInZip(target, buffer.data(), unsigned(read)));
        left -= read;
    }
    writeDeflated(target, tail, Z_FINISH);
    quint32 crc = crcOf(head);
    crc = quint32(crc32_combine64(crc, deflated.crc, z_off64_t(deflated.rawSize)));
    crc = quint32(crc32_combine64(crc, crcOf(tail), z_off64_t(tail.size())));
    check(zipCloseFileInZipRaw64(target, size, crc));
}

} // namespace

void spliceRows(const QByteArray& parts, const QByteArray& target, const std::vector<RowCompressor*>& sheets,
                std::stop_token stop)
{
    Parts reader(parts);
    Writer writer(target);
    for (Parts::Part part; reader.next(part);) {
        checkStop(stop);
        const size_t sheet = sheetNumber(part.name);
        if (sheet >= 1 && sheet <= sheets.size())
            writeSheet(writer.get(), part, *sheets[sheet - 1], stop);
        else
            copyRaw(writer.get(), part);
    }
    writer.close();
}

} // namespace planivo
