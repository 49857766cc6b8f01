#include "export/RowCompressor.h"

#include "export/ExportTemporaries.h"
#include "foundation/Platform.h"

#include <zlib.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <system_error>

namespace planivo {
namespace {

constexpr size_t kChunk = 256 * 1024;

// Level 1 keeps up with the writer on the second core, where the default level takes
// longer than writing the rows; the file comes out about a fifth larger.
constexpr int kLevel = 1;

// How long the thread sleeps once it has caught up with the writer.
constexpr std::chrono::milliseconds kIdle(5);

[[noreturn]] void throwSystem(int errorNumber)
{
    throw std::system_error(errorNumber ? errorNumber : EIO, std::generic_category());
}

// Deflates `size` bytes into `output`: 0, or the system's error number when the output
// fails (EIO when zlib finds the stream broken).
int deflateInto(z_stream& stream, unsigned char* data, size_t size, int flush, FILE* output,
                std::vector<unsigned char>& out, quint64& written)
{
    stream.next_in = data;
    stream.avail_in = uInt(size);
    do {
        stream.next_out = out.data();
        stream.avail_out = uInt(out.size());
        // Z_BUF_ERROR only says that a call found nothing to do.
        if (deflate(&stream, flush) == Z_STREAM_ERROR)
            return EIO;
        const size_t produced = out.size() - stream.avail_out;
        if (produced && std::fwrite(out.data(), 1, produced, output) != produced)
            return errno ? errno : EIO;
        written += produced;
    } while (stream.avail_out == 0);
    return 0;
}

} // namespace

RowCompressor::RowCompressor(ExportTemporaries& temporaries) : m_temporaries(temporaries)
{
    switch (deflateInit2(&m_stream, kLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY)) {
    case Z_OK:
        break;
    case Z_MEM_ERROR:
        throwSystem(ENOMEM);
    default:  // the parameters or the library's version
        throw std::logic_error("RowCompressor: zlib refuses the stream");
    }
    try {
        m_rows = openScratch("wb");
        m_reader = std::fopen(m_names.back().constData(), "rb");
        if (!m_reader)
            throwSystem(errno);
        m_output = openScratch("w+b");
        removeNames();
        // libxlsxwriter writes a row in many small pieces: they reach the file in large
        // blocks, and the reads go straight to the file.
        std::setvbuf(m_rows, nullptr, _IOFBF, kChunk);
        std::setvbuf(m_reader, nullptr, _IONBF, 0);
        m_thread = std::thread([this] { run(); });
    } catch (...) {
        closeFiles();
        deflateEnd(&m_stream);
        throw;
    }
}

RowCompressor::~RowCompressor()
{
    if (m_thread.joinable()) {
        stopThread();
        m_thread.join();
    }
    closeFiles();
    // The stream ends on a byte boundary without a final block, so zlib answers that it
    // was not finished (Z_DATA_ERROR): that is the design, not a fault.
    deflateEnd(&m_stream);
}

void RowCompressor::stopThread()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
}

FILE* RowCompressor::openScratch(const char* mode)
{
    const QByteArray name = m_temporaries.newName();
    FILE* file = std::fopen(name.constData(), mode);
    if (!file)
        throwSystem(errno);
    m_names.push_back(name);
    return file;
}

// The names go as soon as the files are open, so nothing is left behind whatever happens;
// a system that keeps open files' names loses them when the files are closed.
void RowCompressor::removeNames() noexcept
{
    std::vector<QByteArray> kept;
    for (const QByteArray& name : m_names) {
        if (std::remove(name.constData()) != 0)
            kept.push_back(name);
    }
    m_names = std::move(kept);
}

void RowCompressor::closeFiles() noexcept
{
    for (FILE** file : {&m_rows, &m_reader, &m_output}) {
        if (*file) {
            std::fclose(*file);
            *file = nullptr;
        }
    }
    removeNames();
}

void RowCompressor::endRows()
{
    const bool written = std::fflush(m_rows) == 0 && !std::ferror(m_rows);
    const int errorNumber = errno;
    {
        std::lock_guard lock(m_mutex);
        m_rowsEnded = true;
    }
    m_wake.notify_all();
    if (!written)
        throwSystem(errorNumber);
}

RowCompressor::Deflated RowCompressor::deflated(std::stop_token stop)
{
    {
        const std::stop_callback stopping(stop, [this] { stopThread(); });
        m_thread.join();
    }
    if (m_error)
        throwSystem(m_error);
    if (std::fflush(m_output) != 0)
        throwSystem(errno);
    std::rewind(m_output);
    return {m_output, m_size, m_rawSize, m_crc};
}

// Reads behind the writer: whatever the file holds is final, and an end of file only
// means that the writer has not flushed more yet, until it says that the rows ended.
void RowCompressor::run() noexcept
{
    platform::lowerCurrentThreadPriority();
    std::vector<unsigned char> in(kChunk);
    std::vector<unsigned char> out(kChunk);
    int errorNumber = 0;
    for (;;) {
        bool ended;
        {
            std::unique_lock lock(m_mutex);
            if (m_stop)
                break;
            ended = m_rowsEnded;
        }
        // Going back to where it stands drops the end of file that an earlier read met, in
        // the library's stream and, on Windows, beneath it; a clearerr() alone misses the latter.
        std::fpos_t at;
        if (std::fgetpos(m_reader, &at) != 0 || std::fsetpos(m_reader, &at) != 0) {
            errorNumber = errno;
            break;
        }
        const size_t read = std::fread(in.data(), 1, in.size(), m_reader);
        if (read > 0) {
            m_crc = quint32(crc32(m_crc, in.data(), uInt(read)));
            m_rawSize += read;
            errorNumber = deflateInto(m_stream, in.data(), read, Z_NO_FLUSH, m_output, out, m_size);
            if (errorNumber)
                break;
            continue;
        }
        if (std::ferror(m_reader)) {
            errorNumber = errno;
            break;
        }
        if (ended) {
            // A byte boundary without a final block: more deflate data may follow.
            errorNumber = deflateInto(m_stream, nullptr, 0, Z_SYNC_FLUSH, m_output, out, m_size);
            break;
        }
        std::unique_lock lock(m_mutex);
        m_wake.wait_for(lock, kIdle, [this] { return m_stop || m_rowsEnded; });
    }
    std::lock_guard lock(m_mutex);
    m_error = errorNumber ? errorNumber : (m_stop ? ECANCELED : 0);
}

} // namespace planivo
