#pragma once

#include <csignal>
#include <sys/resource.h>

// While it lives, no byte reaches a file: the process's file-size limit is 0 (which holds
// for root as well, where directory permissions would not). Writes then fail with EFBIG
// once SIGXFSZ, which would otherwise end the process, is ignored.
class NoFileWrites {
public:
    NoFileWrites()
    {
        getrlimit(RLIMIT_FSIZE, &m_original);
        rlimit none = m_original;
        none.rlim_cur = 0;
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &none);
    }
    ~NoFileWrites()
    {
        setrlimit(RLIMIT_FSIZE, &m_original);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    NoFileWrites(const NoFileWrites&) = delete;
    NoFileWrites& operator=(const NoFileWrites&) = delete;

private:
    rlimit m_original{};
    void (*m_previousHandler)(int) = nullptr;
};
