#include "export/PackageSplice.h"

#include <unzip.h>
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

class Reader {
public:
    explicit Reader(const QByteArray& path) : m_file(unzOpen64(path.constData()))
    {
        if (!m_file)
            throwZip(Z_ERRNO);
    }
    ~Reader() { unzClose(m_file); }
    unzFile get() const { return m_file; }

private:
    unzFile m_file;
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
        if (m_file)
            zipClose(m_file, nullptr);
    }
    zipFile get() const { return m_file; }
    void close() { check(zipClose(std::exchange(m_file, nullptr), nullptr)); }

private:
    zipFile m_file;
};

struct Entry {
    std::string name;
    unz_file_info64 info;
    zip_fileinfo zipInfo;
};

Entry currentEntry(unzFile parts)
{
    Entry entry{};
    char name[512];
    check(unzGetCurrentFileInfo64(parts, &entry.info, name, sizeof name, nullptr, 0, nullptr, 0));
    entry.name = name;
    const tm_unz& date = entry.info.tmu_date;
    entry.zipInfo.tmz_date = {date.tm_sec, date.tm_min, date.tm_hour, date.tm_mday, date.tm_mon, date.tm_year};
    entry.zipInfo.dosDate = entry.info.dosDate;
    entry.zipInfo.internal_fa = entry.info.internal_fa;
    entry.zipInfo.external_fa = entry.info.external_fa;
    return entry;
}

// Copies the current entry's compressed bytes as they are.
void copyRaw(unzFile parts, zipFile target, const Entry& entry)
{
    int method = 0;
    int level = 0;
    check(unzOpenCurrentFile2(parts, &method, &level, 1));
    check(zipOpenNewFileInZip2_64(target, entry.name.c_str(), &entry.zipInfo, nullptr, 0, nullptr, 0, nullptr,
                                  method, level, 1, entry.info.uncompressed_size >= 0xffffffff));
    std::vector<char> buffer(kChunk);
    for (;;) {
        const int read = unzReadCurrentFile(parts, buffer.data(), unsigned(buffer.size()));
        if (read < 0)
            throwZip(read);
        if (read == 0)
            break;
        check(zipWriteInFileInZip(target, buffer.data(), unsigned(read)));
    }
    check(unzCloseCurrentFile(parts));
    check(zipCloseFileInZipRaw64(target, entry.info.uncompressed_size, entry.info.crc));
}

std::string inflateCurrent(unzFile parts, const Entry& entry)
{
    check(unzOpenCurrentFile(parts));
    std::string text(entry.info.uncompressed_size, '\0');
    const int read = unzReadCurrentFile(parts, text.data(), unsigned(text.size()));
    if (read != int(text.size()))
        throwZip(read < 0 ? read : Z_DATA_ERROR);
    check(unzCloseCurrentFile(parts));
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
    deflate(&stream, flush);
    const unsigned produced = unsigned(out.size() - stream.avail_out);
    deflateEnd(&stream);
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
void writeSheet(unzFile parts, zipFile target, const Entry& entry, RowCompressor& rows)
{
    const std::string xml = inflateCurrent(parts, entry);
    const size_t at = xml.find(kEmptySheetData);
    if (at == std::string::npos)
        throw std::logic_error("spliceRows: a worksheet without its empty rows: " + entry.name);
    const std::string_view head = std::string_view(xml).substr(0, at + kSheetDataStart.size());
    const std::string_view tail = std::string_view(xml).substr(at + kSheetDataStart.size());
    const RowCompressor::Deflated deflated = rows.deflated();

    const quint64 size = head.size() + deflated.rawSize + tail.size();
    check(zipOpenNewFileInZip2_64(target, entry.name.c_str(), &entry.zipInfo, nullptr, 0, nullptr, 0, nullptr,
                                  Z_DEFLATED, Z_DEFAULT_COMPRESSION, 1, size >= 0xffffffff));
    writeDeflated(target, head, Z_SYNC_FLUSH);
    std::vector<char> buffer(kChunk);
    for (quint64 left = deflated.size; left > 0;) {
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

void spliceRows(const QByteArray& parts, const QByteArray& target, const std::vector<RowCompressor*>& sheets)
{
    Reader reader(parts);
    Writer writer(target);
    for (int status = unzGoToFirstFile(reader.get()); status != UNZ_END_OF_LIST_OF_FILE;
         status = unzGoToNextFile(reader.get())) {
        check(status);
        const Entry entry = currentEntry(reader.get());
        const size_t sheet = sheetNumber(entry.name);
        if (sheet >= 1 && sheet <= sheets.size())
            writeSheet(reader.get(), writer.get(), entry, *sheets[sheet - 1]);
        else
            copyRaw(reader.get(), writer.get(), entry);
    }
    writer.close();
}

} // namespace planivo
