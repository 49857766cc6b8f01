#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <zlib.h>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace planivo {

class ExportTemporaries;

// The rows of one worksheet, compressed while they are being written. libxlsxwriter keeps
// a worksheet's rows in a scratch file and compresses them only when the workbook is
// closed, which was most of a large export's time. Here the rows go to a scratch file
// that a thread below the window's priority reads behind the writer and deflates, on the
// other core, into a raw deflate stream that ends on a byte boundary without a final
// block: the package is then assembled around it (see PackageSplice.h).
// Failures throw std::system_error with the system's error number.
class RowCompressor {
public:
    struct Deflated {
        FILE* data;           // the raw deflate stream, from its start
        quint64 size;         // its length
        quint64 rawSize;      // the length of the rows it holds
        quint32 crc;          // CRC-32 of those rows
    };

    // Its scratch files are named by `temporaries`.
    explicit RowCompressor(ExportTemporaries& temporaries);
    ~RowCompressor();  // stops the thread; the scratch files go
    RowCompressor(const RowCompressor&) = delete;
    RowCompressor& operator=(const RowCompressor&) = delete;

    // Where the rows are written, buffered.
    FILE* rows() const { return m_rows; }
    // After the last row: the rest is compressed in the background.
    void endRows();
    // Waits until every row is compressed. After endRows. A stop ends the compression at
    // its next block, and the wait with ECANCELED.
    Deflated deflated(std::stop_token stop = {});

private:
    void run() noexcept;
    void stopThread();
    FILE* openScratch(const char* mode);
    void removeNames() noexcept;
    void closeFiles() noexcept;

    ExportTemporaries& m_temporaries;
    std::vector<QByteArray> m_names;  // scratch files' names not removed yet
    FILE* m_rows = nullptr;
    FILE* m_reader = nullptr;
    FILE* m_output = nullptr;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_rowsEnded = false;
    bool m_stop = false;
    int m_error = 0;
    std::thread m_thread;

    // Used by the thread until it ends.
    z_stream m_stream{};
    quint64 m_rawSize = 0;
    quint64 m_size = 0;
    quint32 m_crc = 0;
};

} // namespace planivo
